#pragma once
// Pop-up notifications on the desktop. Each has a key (a conversation's cid): showing
// another under the same key replaces the one still up, so a conversation has at most
// one. A click on one reports its key. One notifier serves the program; tests install a
// RecordingDesktopNotifier instead.

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

struct DesktopNotification {
    QString key;
    QString summary;  // the author
    QString body;     // plain text; the notifier escapes it where the server reads markup
    QString iconPath; // a local picture file, or empty

    bool operator==(const DesktopNotification &) const = default;
};

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void show(const DesktopNotification &notification) = 0;
    virtual void close(const QString &key) = 0;
    virtual void closeAll() = 0;

    // The program's notifier; none until one is installed.
    static DesktopNotifier *current();
    // Installs `notifier` (not owned; null removes it).
    static void setCurrent(DesktopNotifier *notifier);

signals:
    // The notification under `key` was clicked. `activationToken` (may be empty) lets the
    // window take the focus under compositors that require one.
    void activated(const QString &key, const QString &activationToken);
};

// Keeps what it was asked to do.
class RecordingDesktopNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    using DesktopNotifier::DesktopNotifier;
    QList<DesktopNotification> shown;
    QStringList closed;
    void show(const DesktopNotification &notification) override { shown << notification; }
    void close(const QString &key) override { closed << key; }
    void closeAll() override { closed << QStringLiteral("*"); }
};

}  // namespace platform
