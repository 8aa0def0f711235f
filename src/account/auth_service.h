#pragma once
// The program's client of the account server: sign-in, sign-up, SMS password recovery,
// profile changes and avatar uploads, under "/api/v1/user/".
//
// Every request goes to the base address followed by the operation's path; form fields
// are sent UTF-8 form-encoded. The HTTP status is never examined: whatever the status,
// the body is what is read. Operations raise (see account_errors.h):
//   NetworkError when no answer arrives, NotJsonError when a typed answer's body is not
//   JSON, DecodeError when it does not make the record.
// Only getUploadAvatarUrl catches: any failure gives an empty list.
//
// The service keeps no state but its base address, and a running request keeps what it
// needs alive, so a screen may drop its service while a request is on its way.

#include "account_errors.h"
#include "responses.h"
#include "user.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include <memory>

namespace account {

class AuthService {
public:
    // `baseAddress` is scheme and host (a trailing "/" is ignored). Without `network`
    // the service makes its own access manager.
    explicit AuthService(QString baseAddress, std::shared_ptr<QNetworkAccessManager> network = {});

    QString baseAddress() const { return m_baseAddress; }

    // The three answers below are the body as text; readUserResponse() (user_response.h)
    // turns it into the record or the failure.
    QCoro::Task<QString> login(QString username, QString password) const;
    // The operation the server calls "newkorvi" (`register` is a C++ keyword).
    QCoro::Task<QString> registerAccount(QString username, QString email, QString password,
                                         QString firstname, QString lastname, QString phone) const;
    QCoro::Task<QString> getUser(QString token) const;

    QCoro::Task<ForgetPasswordResponse> sendSMS(QString phone) const;
    QCoro::Task<VerifyCodeResponse> verifyCode(QString sid, QString phone, QString code) const;
    QCoro::Task<UpdatePasswordResponse> updatePW(QString token, QString password) const;
    // Sends `fields` as a JSON object with "token" added.
    QCoro::Task<UpdateUserResponse> updateUser(QString token, Json fields) const;
    // The "url" list of the answer; empty on any failure.
    QCoro::Task<QStringList> getUploadAvatarUrl(QString token, QString type, QString name) const;
    // The answer's "success".
    QCoro::Task<bool> updateAvatar(QString token, QString type, QString name) const;
    // PUTs `bytes` as "application/octet-stream" to an upload address handed out by
    // getUploadAvatarUrl. Raises NetworkError without an answer and UploadError on a status
    // other than 2xx; messages name the address without its query (the upload key).
    QCoro::Task<> uploadAvatarFile(QUrl address, QByteArray bytes) const;

    // What one request brought back: the status (0 if none) and the body.
    struct Answer {
        QString what;  // method and path, for messages
        int status = 0;
        QByteArray body;
    };

private:
    using Fields = QList<QPair<QString, QString>>;
    QCoro::Task<Answer> sendForm(QByteArray method, QString path, Fields fields) const;
    QCoro::Task<Answer> send(QByteArray method, QString path, QByteArray body, QByteArray contentType) const;

    QString m_baseAddress;
    std::shared_ptr<QNetworkAccessManager> m_network;
};

// application/x-www-form-urlencoded text of the fields, UTF-8, blanks as "+".
QByteArray formEncode(const QList<QPair<QString, QString>> &fields);

}  // namespace account
