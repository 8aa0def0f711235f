/*
 * Opens files and shows them in the file manager through a replaceable process-wide FileOpener,
 * where current() returns the one set with setCurrent or else a static SystemFileOpener. Windows
 * runs explorer with "/select,", and other systems ask the FileManager1 D-Bus service, opening the
 * containing folder when that fails. It also turns path-or-URI text into a local path and flags
 * executables by extension or permission.
 */
#include "file_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace platform {

namespace {

FileOpener *g_installed = nullptr;

[[maybe_unused]] bool openFolderOf(const QFileInfo &file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

}  // namespace

FileOpener &FileOpener::current() {
    static SystemFileOpener system;
    return g_installed ? *g_installed : system;
}

// The pointer is not owned; an installed opener must outlive its use or be reset with nullptr.
void FileOpener::setCurrent(FileOpener *opener) {
    g_installed = opener;
}

bool SystemFileOpener::open(const QString &path) {
    const QFileInfo file(path);
    return file.exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool SystemFileOpener::showInFolder(const QString &path) {
    const QFileInfo file(path);
    if (!file.exists())
        return false;
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,"), QDir::toNativeSeparators(file.absoluteFilePath())});
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openFolderOf(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty.
    call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
    // The file manager may need starting first, so the answer comes later; without one
    // on the bus the folder opens as a plain folder instead.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The call returns true at once, so true means the request was sent, not that the item was
    // shown. The watcher deletes itself in its own slot.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, file] {
        if (watcher->isError())
            openFolderOf(file);
        watcher->deleteLater();
    });
    return true;
#endif
}

QString localFilePath(const QString &pathOrUri) {
    // "file:" URIs become local paths, and "C:/x" has a one-letter scheme and comes back
    // unchanged. Any longer scheme, such as "https", gives an empty string, while text without a
    // scheme comes back as is.
    if (pathOrUri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(pathOrUri).toLocalFile();
    const QUrl url(pathOrUri);
    // A drive letter ("C:/x") reads as a scheme, but is a path.
    if (url.scheme().size() > 1)
        return {};
    return pathOrUri;
}

bool isExecutableFile(const QString &path) {
    static const QStringList programs{
        QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"),      QStringLiteral("com"),
        QStringLiteral("msi"), QStringLiteral("lnk"), QStringLiteral("desktop"),  QStringLiteral("sh"),
        QStringLiteral("run"), QStringLiteral("appimage"), QStringLiteral("jar"), QStringLiteral("ps1"),
        QStringLiteral("vbs"), QStringLiteral("scr")};
    const QFileInfo file(path);
    // Windows drops trailing dots and blanks, so "setup.exe. " runs as "setup.exe".
    QString name = file.fileName();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // Matches on the extension first, so this holds even when the file does not exist; otherwise
    // the file must exist and carry an executable permission.
    if (programs.contains(QFileInfo(name).suffix().toLower()))
        return true;
    return file.isFile() && file.isExecutable();
}

}  // namespace platform
