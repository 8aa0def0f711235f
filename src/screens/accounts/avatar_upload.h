#pragma once
// Choosing and uploading a new avatar: the member picks one picture, which is re-encoded
// as a 256 x 256 square off the UI thread, uploaded to the address the account server
// hands out and confirmed to it. The upload address (its query holds the upload key) is
// neither kept nor logged: the result's address carries a "time" parameter instead.

#include <QCoroTask>
#include <QString>

class Scope;
namespace account {
class AuthService;
}

struct AvatarUpload {
    // Empty on success; otherwise "noAuth" (no stored record), "noSelect" (nothing picked),
    // "imageErr" (the file is no picture that can be re-encoded under its extension) or
    // "uploadErr" (no upload address, or the upload or its confirmation failed).
    QString err;
    QString urlStr;            // the new avatar's address
    QString backendUserToken;  // the account token
    QString file;              // the file's extension
};

// The part of a file name after its last ".", or the whole name without one.
QString avatarFileType(const QString &fileName);

QCoro::Task<AvatarUpload> selectImg(Scope *scope, const account::AuthService &auth);
