#pragma once
// The whole program for a view test, against a devserver of its own: the deployment
// settings pointing at it, a demo member's sign-in kept as the login keeps it, scratch
// settings and data, the home page found in the window, and pictures of the window kept
// in build/view-images/ for a person to look at.

#include "devserver_sign_in.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class HomePageState;
class Program;
class QQuickWindow;

class ViewProgram {
public:
    DevServerFixture server;
    platform::MemorySecureStore store;  // the program's secure store unless a test brings one

    ViewProgram();
    ~ViewProgram();

    // Starts the devserver.
    bool startServer(QString *error);
    // Starts the program, its settings pointing at the devserver, with `secureStore` (this
    // fixture's store when null); false with `error` when its window fails to load.
    bool startProgram(QString *error, platform::SecureStore *secureStore = nullptr);
    // Keeps the demo member's sign-in in the store, then starts the program, which opens on
    // the main page.
    bool startProgramSignedIn(const QString &username, QString *error);
    // Closes the program (before a store the test owns goes).
    void stopProgram();

    Program *program() const { return m_program.get(); }
    QQuickWindow *window() const;
    // The home page's state once the main page is shown, else null.
    HomePageState *homePage() const;
    // Waits until no page of the window is coming or going (a pushed or popped page's
    // transition); false when one still runs after `timeoutMs`.
    bool waitForPagesToSettle(int timeoutMs = 5000) const;

    // Saves the window's picture as NAME.png once it holds still (transitions over).
    bool savePicture(const QString &name) const;
    // NAME-light.png and NAME-dark.png, then back to the theme that was set.
    bool savePicturesInBothThemes(const QString &name) const;

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<Program> m_program;
};
