/*
 * Finds the platform's updater program and launches it detached with "--update" and the feed, so
 * the caller never waits for it. An empty path or one that is not a file means nothing is launched
 * and the result is false; a failed launch is logged as a warning.
 */
#include "handle_update.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcUpdate, "korvi.update")

QString updaterPath(const AppConfig &config, const QDir &workingDirectory) {
#ifdef Q_OS_WIN
    Q_UNUSED(config)
    return workingDirectory.absoluteFilePath(QStringLiteral("../Update.exe"));
#else
    // An empty setting means no updater; absoluteFilePath keeps an absolute setting as it is and
    // resolves a relative one against the working directory.
    if (config.updaterProgram.isEmpty())
        return {};
    return workingDirectory.absoluteFilePath(config.updaterProgram);
#endif
}

bool handleUpdate(const AppConfig &config, const QDir &workingDirectory) {
    const QString program = updaterPath(config, workingDirectory);
    // The isFile check turns away directories and missing paths before any launch is tried.
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return false;
    // The updater runs with the working directory as its own current directory, and the feed
    // argument is passed even when empty.
    const bool started = QProcess::startDetached(program, {QStringLiteral("--update"), config.updaterFeed},
                                                 workingDirectory.absolutePath());
    if (!started)
        qCWarning(lcUpdate) << "the updater could not be started:" << program;
    return started;
}
