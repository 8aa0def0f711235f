#pragma once
// The program's entry and its parts, in a library of their own so that view tests and
// benchmarks start the same program as the executable.

#include "app_config.h"

#include <QString>

#include <memory>

class MyAppState;
class QQmlApplicationEngine;
class QQuickWindow;
namespace platform {
class Preferences;
class SecureStore;
}

struct ProgramOptions {
    // The deployment's settings of this run.
    AppConfig config;
    // Null: the system keyring, or memory for this run when there is none.
    platform::SecureStore *secureStore = nullptr;
    // Empty: the program's own settings file and data folder.
    QString settingsFile;
    QString dataDirectory;
};

// The running program: its settings and texts, error reporting, the stores, the theme, the
// shell and its window. The application object must be made first. While it lives, the
// failures nobody caught go to its reporter.
class Program {
public:
    explicit Program(ProgramOptions options = {});
    ~Program();

    // Loads the window and starts the shell; false with `error` when the window fails.
    bool start(QString *error);

    MyAppState *shell() const;
    QQuickWindow *window() const;
    platform::Preferences *preferences() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Registers the program's QML modules and the Material style with an engine.
void prepareQmlEngine(QQmlApplicationEngine &engine);

int runProgram(int argc, char **argv);
