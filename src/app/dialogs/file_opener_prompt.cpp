/*
 * Turns a path or "file:" address into a local path, asks the member through Dialogs before
 * opening a file that would run a program, then hands the path to the platform's file opener. A
 * path that cannot be resolved or launched ends in a four-second snack bar with the UrlOpener's
 * launch error text. The Dialogs pointer may be null: failures then go unreported and a program
 * file is refused without asking.
 */
#include "file_opener_prompt.h"

#include "dialogs.h"
#include "file_opener.h"
#include "url_opener.h"

#include <QFileInfo>
#include <QPointer>

namespace {

constexpr int kSnackBarSeconds = 4;

void tellCannotLaunch(Dialogs *dialogs) {
    if (dialogs)
        dialogs->showSnackBar(platform::UrlOpener::kLaunchError, kSnackBarSeconds);
}

}  // namespace

QString openProgramTitle() {
    return QStringLiteral("Open a program?");
}

QString openProgramQuestion(const QString &fileName) {
    return QStringLiteral("\"%1\" can run a program on this computer. Open it only if you trust who sent it.")
        .arg(fileName);
}

QCoro::Task<bool> openFileForMember(Dialogs *dialogs, QString pathOrUri) {
    const QString path = platform::localFilePath(pathOrUri);
    if (path.isEmpty()) {
        tellCannotLaunch(dialogs);
        co_return false;
    }
    if (platform::isExecutableFile(path)) {
        if (!dialogs)
            co_return false;
        // The guard notices if the Dialogs object is deleted while this coroutine waits for the
        // answer; the open is then abandoned even after a yes.
        QPointer<Dialogs> guard(dialogs);
        const QString title = openProgramTitle();
        const QString question = openProgramQuestion(QFileInfo(path).fileName());
        const bool confirmed = co_await dialogs->confirmDialog(title, question, QStringLiteral("OPEN"),
                                                               QStringLiteral("CANCEL"));
        if (!confirmed || !guard)
            co_return false;
    }
    // Reached both for ordinary files and for confirmed programs; a false from the opener falls
    // through to the snack bar.
    if (platform::FileOpener::current().open(path))
        co_return true;
    tellCannotLaunch(dialogs);
    co_return false;
}

bool showFileInFolder(Dialogs *dialogs, const QString &pathOrUri) {
    const QString path = platform::localFilePath(pathOrUri);
    // An empty path skips showInFolder and goes straight to the snack bar.
    if (!path.isEmpty() && platform::FileOpener::current().showInFolder(path))
        return true;
    tellCannotLaunch(dialogs);
    return false;
}
