#pragma once
// Opening an address with the system's default application (the browser for web links).
// One opener serves the program; tests install a RecordingUrlOpener instead.

#include <QList>
#include <QString>
#include <QUrl>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the system could not open it.
    virtual bool open(const QUrl &url) = 0;

    // What the member is told when an address could not be opened.
    static inline const QString kLaunchError = QStringLiteral("Cannot launch the url");

    // The program's opener: the system one unless another was installed.
    static UrlOpener &current();
    // Installs `opener` (not owned; null restores the system one).
    static void setCurrent(UrlOpener *opener);
};

// An http or https address with a host: the only kind taken from outside (links in
// configurations, channels and posts) and handed to the browser.
bool isWebAddress(const QUrl &url);

// Opens through the desktop services.
class SystemUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

// Keeps what it was asked to open and answers `result`.
class RecordingUrlOpener : public UrlOpener {
public:
    bool result = true;
    QList<QUrl> opened;
    bool open(const QUrl &url) override {
        opened << url;
        return result;
    }
};

}  // namespace platform
