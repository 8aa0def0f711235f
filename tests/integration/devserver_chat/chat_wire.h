#pragma once
// Chat REST calls against a devserver fixture, as a signed-in demo user.

#include "devserver_fixture.h"

#include <QUrlQuery>

using Json = nlohmann::ordered_json;

struct ChatUser {
    QString id;
    QByteArray token;
};

// The chat user of an account record ("user" of a sign-in or registration).
inline ChatUser chatUserOf(const Json &record) {
    return {QString::number(record.value("userId", 0LL)), QByteArray::fromStdString(record.value("cT", std::string()))};
}

inline ChatUser chatUser(DevServerFixture &server, const QString &username) {
    return chatUserOf(server.login(username));
}

// Registers an account (<username>@example.org) on the account server; its record, or
// null when refused.
inline Json registerAccount(DevServerFixture &server, const QString &username, const QString &phone) {
    const HttpResult made = server.postForm(QStringLiteral("/api/v1/user/newkorvi"),
                                            {{QStringLiteral("username"), username},
                                             {QStringLiteral("email"), username + QStringLiteral("@example.org")},
                                             {QStringLiteral("phone"), phone},
                                             {QStringLiteral("password"), QStringLiteral("correct horse")},
                                             {QStringLiteral("firstname"), username},
                                             {QStringLiteral("lastname"), QStringLiteral("Tester")}});
    const Json answer = made.json();
    return answer.is_object() && answer.value("success", false) ? answer["user"] : Json();
}

// A chat REST call with the user's token; `query` adds parameters such as "payload".
inline HttpResult chat(DevServerFixture &server, const ChatUser &user, const QByteArray &method, const QString &path,
                const Json &body = nullptr, const QList<QPair<QString, QString>> &query = {}) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("api_key"), server.apiKey());
    for (const auto &[key, value] : query)
        params.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return server.send(method, path + QLatin1Char('?') + params.toString(QUrl::FullyEncoded),
                       body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), "application/json",
                       {{"Authorization", user.token}, {"stream-auth-type", "jwt"}});
}

inline Json channelState(DevServerFixture &server, const ChatUser &user, const QString &cid) {
    const HttpResult result = chat(server, user, "POST", QStringLiteral("/channels"),
                                   Json{{"filter_conditions", {{"cid", cid.toStdString()}}}, {"message_limit", 300}});
    const Json channels = result.json().value("channels", Json::array());
    return channels.empty() ? Json() : channels[0];
}
