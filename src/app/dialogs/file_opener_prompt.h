#pragma once
// Opening a downloaded file for the member: a file that would start a program is opened
// only after the member confirms; a file the system cannot open or show is reported in a
// snack bar ("Cannot launch the url").
//
//     co_await openFileForMember(dialogs, localFileUri);

#include <QCoroTask>
#include <QString>

class Dialogs;

// Opens `pathOrUri` (a path or a "file:" address) with the system's default application;
// true when it was opened. Never opens a program the member did not confirm.
QCoro::Task<bool> openFileForMember(Dialogs *dialogs, QString pathOrUri);

// Shows the file in the system's file manager; true when shown.
bool showFileInFolder(Dialogs *dialogs, const QString &pathOrUri);

// The confirmation's texts, for the name of the file.
QString openProgramTitle();
QString openProgramQuestion(const QString &fileName);
