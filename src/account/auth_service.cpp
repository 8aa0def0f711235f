/*
 * Implements the account-server client: each operation builds its form or JSON body and goes
 * through send, then exchange, which performs one HTTP request and returns the status and body as
 * an Answer. Text operations hand that body on as UTF-8 through bodyText. Typed operations pass it
 * through decoded<Record>, which parses the JSON and builds the record. Only a missing HTTP status
 * raises in exchange; only uploadAvatarFile looks at the status number. Every request runs on the
 * shared access manager, and exchange holds its own share of it for the whole request.
 */
#include "auth_service.h"

#include "avatar_address.h"
#include "json_reader.h"

#include "delete_later.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace account {

namespace {

// Form bodies are declared as UTF-8 to match formEncode; sendForm passes this as Latin-1 bytes.
const QString kFormType = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8");

// All parameters are taken by value, so the coroutine frame owns its copies, including a share of
// the access manager, until the reply has finished.
QCoro::Task<AuthService::Answer> exchange(std::shared_ptr<QNetworkAccessManager> network, QUrl url,
                                          QByteArray method, QByteArray body, QByteArray contentType,
                                          QString what) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // When this frame ends, normally or by a throw, the reply goes to platform::DeleteLater rather
    // than to a plain delete.
    std::unique_ptr<QNetworkReply, platform::DeleteLater> reply(network->sendCustomRequest(request, method, body));
    co_await reply.get();
    // A status exists whenever any HTTP answer came back, even 404 or 500, and such answers fall
    // through to the body.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // A reply with no status but NoError still becomes a failure, reported as
        // UnknownNetworkError, so a NetworkError never carries NoError.
        const QNetworkReply::NetworkError code =
            reply->error() == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : reply->error();
        throw NetworkError(code, QStringLiteral("The account server could not be reached (%1): %2")
                                     .arg(what, reply->errorString()));
    }
    // The body is read in full here and the status is kept only for messages and for
    // uploadAvatarFile.
    co_return AuthService::Answer{what, status.toInt(), reply->readAll()};
}

// This names the request in any NotJsonError, e.g. "The account server's answer to POST
// /api/v1/user/auth (HTTP 502) is not JSON (14 bytes)".
Json decodeAnswer(const AuthService::Answer &answer) {
    return parseJsonText(answer.body, QStringLiteral("The account server's answer to %1 (HTTP %2)")
                                          .arg(answer.what)
                                          .arg(answer.status));
}

// Non-JSON bodies escape as NotJsonError and network failures as NetworkError; only DecodeError is
// caught and raised again.
template <typename Record>
QCoro::Task<Record> decoded(QCoro::Task<AuthService::Answer> pending) {
    const AuthService::Answer answer = co_await std::move(pending);
    const Json json = decodeAnswer(answer);
    try {
        co_return Record::fromJson(json);
    } catch (const DecodeError &error) {
        // The new error carries the parsed answer, so answerMessage can still show the server's
        // "message" when keys such as "sid" are missing.
        throw DecodeError(error.what(), json);
    }
}

// No parsing here: a refused login still yields its JSON text for readUserResponse.
QCoro::Task<QString> bodyText(QCoro::Task<AuthService::Answer> pending) {
    const AuthService::Answer answer = co_await std::move(pending);
    co_return QString::fromUtf8(answer.body);
}

}  // namespace

// Pairs are joined with "&" in list order, and blanks become "+" after encoding, which also turns
// a literal "+" into "%2B": {("username","a b"),("player_id","")} gives "username=a+b&player_id=".
QByteArray formEncode(const QList<QPair<QString, QString>> &fields) {
    auto encode = [](const QString &text) {
        return QUrl::toPercentEncoding(text, " ").replace(' ', '+');
    };
    QByteArray out;
    for (const auto &[key, value] : fields) {
        // The separator only goes between pairs, so an empty list gives an empty body.
        if (!out.isEmpty())
            out += '&';
        out += encode(key) + '=' + encode(value);
    }
    return out;
}

AuthService::AuthService(QString baseAddress, std::shared_ptr<QNetworkAccessManager> network)
    : m_baseAddress(std::move(baseAddress)), m_network(std::move(network)) {
    while (m_baseAddress.endsWith(QLatin1Char('/')))
        m_baseAddress.chop(1);
    // A manager made here is released through platform::DeleteLater when the last share of it is
    // dropped.
    if (!m_network)
        m_network = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager, platform::DeleteLater());
}

QCoro::Task<AuthService::Answer> AuthService::send(QByteArray method, QString path, QByteArray body,
                                                   QByteArray contentType) const {
    // For example "POST /api/v1/user/auth": the base address stays out of messages.
    const QString what = QString::fromLatin1(method) + QLatin1Char(' ') + path;
    return exchange(m_network, QUrl(m_baseAddress + path), std::move(method), std::move(body),
                    std::move(contentType), what);
}

QCoro::Task<AuthService::Answer> AuthService::sendForm(QByteArray method, QString path, Fields fields) const {
    return send(std::move(method), std::move(path), formEncode(fields), kFormType.toLatin1());
}

// The form always carries an empty "player_id".
QCoro::Task<QString> AuthService::login(QString username, QString password) const {
    return bodyText(sendForm("POST", QStringLiteral("/api/v1/user/auth"),
                             {{QStringLiteral("username"), username},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("player_id"), QString()}}));
}

QCoro::Task<QString> AuthService::registerAccount(QString username, QString email, QString password,
                                                  QString firstname, QString lastname, QString phone) const {
    return bodyText(sendForm("POST", QStringLiteral("/api/v1/user/newkorvi"),
                             {{QStringLiteral("email"), email},
                              {QStringLiteral("username"), username},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("firstname"), firstname},
                              {QStringLiteral("lastname"), lastname},
                              {QStringLiteral("phone"), phone},
                              {QStringLiteral("player_id"), QString()}}));
}

QCoro::Task<QString> AuthService::getUser(QString token) const {
    return bodyText(sendForm("POST", QStringLiteral("/api/v1/user/get"), {{QStringLiteral("token"), token}}));
}

// The three recovery and profile operations return typed records through decoded<>, so their
// DecodeErrors carry the answer.
QCoro::Task<ForgetPasswordResponse> AuthService::sendSMS(QString phone) const {
    return decoded<ForgetPasswordResponse>(
        sendForm("POST", QStringLiteral("/api/v1/user/forgetpassword"), {{QStringLiteral("phone"), phone}}));
}

QCoro::Task<VerifyCodeResponse> AuthService::verifyCode(QString sid, QString phone, QString code) const {
    return decoded<VerifyCodeResponse>(sendForm("POST", QStringLiteral("/api/v1/user/verifycode"),
                                                {{QStringLiteral("phone"), phone},
                                                 {QStringLiteral("sid"), sid},
                                                 {QStringLiteral("code"), code}}));
}

QCoro::Task<UpdatePasswordResponse> AuthService::updatePW(QString token, QString password) const {
    return decoded<UpdatePasswordResponse>(sendForm(
        "POST", QStringLiteral("/api/v1/user/updatepw"),
        {{QStringLiteral("token"), token}, {QStringLiteral("password"), password}}));
}

QCoro::Task<UpdateUserResponse> AuthService::updateUser(QString token, Json fields) const {
    // `fields` is a copy, and a "token" key already in it is overwritten; a null `fields` becomes
    // an object holding only the token.
    fields["token"] = token.toStdString();
    // This is compact output with non-ASCII text left unescaped, and invalid UTF-8 in strings is
    // replaced instead of raising.
    QByteArray body = QByteArray::fromStdString(fields.dump(-1, ' ', false, Json::error_handler_t::replace));
    return decoded<UpdateUserResponse>(
        send("POST", QStringLiteral("/api/v1/user/update"), std::move(body), "application/json"));
}

QCoro::Task<QStringList> AuthService::getUploadAvatarUrl(QString token, QString type, QString name) const {
    auto pending = sendForm("POST", QStringLiteral("/api/v1/user/avatar/upload_url"),
                            {{QStringLiteral("token"), token},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("name"), name}});
    // Everything from the network wait to the list reading sits inside the try, so every failure
    // gives an empty list.
    try {
        const Answer answer = co_await std::move(pending);
        const Json decoded = decodeAnswer(answer);
        const JsonReader reader(decoded, "upload address answer");
        QStringList urls;
        for (const Json &url : reader.list("url")) {
            // A single non-text element discards the whole list instead of returning the elements
            // before it.
            if (!url.is_string())
                co_return QStringList();
            urls << QString::fromStdString(url.get<std::string>());
        }
        co_return urls;
    } catch (...) {
        co_return QStringList();
    }
}

QCoro::Task<bool> AuthService::updateAvatar(QString token, QString type, QString name) const {
    auto pending = sendForm("PUT", QStringLiteral("/api/v1/user/avatar"),
                            {{QStringLiteral("token"), token},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("name"), name}});
    const Answer answer = co_await std::move(pending);
    // Nothing is caught, so a body without a boolean "success" raises DecodeError instead of
    // giving false.
    co_return JsonReader(decodeAnswer(answer), "avatar answer").boolean("success");
}

QCoro::Task<> AuthService::uploadAvatarFile(QUrl address, QByteArray bytes) const {
    // Only the address without its query goes into messages, because the query holds the upload
    // key.
    const QString what = QStringLiteral("PUT ") + addressForMessages(address);
    Answer answer;
    try {
        // The upload goes straight to `address`, not under the base address.
        answer = co_await exchange(m_network, address, "PUT", std::move(bytes), "application/octet-stream", what);
    } catch (const NetworkError &error) {
        // The network layer's text may repeat the whole address, upload key included.
        throw NetworkError(error.code(), QStringLiteral("The avatar storage could not be reached (%1)").arg(what));
    }
    // Only 200 to 299 count as success, and the body is ignored: 403 raises "The avatar upload
    // (PUT …) was refused with HTTP 403".
    if (answer.status < 200 || answer.status > 299)
        throw UploadError(QStringLiteral("The avatar upload (%1) was refused with HTTP %2").arg(what).arg(answer.status));
}

}  // namespace account
