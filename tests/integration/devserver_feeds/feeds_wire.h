/*
 * Lets feed tests talk to the devserver's feed service as its clients would. FeedsWire borrows a
 * running DevServerFixture: token fetches a per-user token from a test endpoint, and call and
 * upload send that token with the api key to paths under /api/v1.0/. jsonText and post build and
 * compare the JSON involved.
 */
#pragma once
// Calls to the devserver's feed service as its clients make them, for the feed tests.

#include "devserver_fixture.h"

#include <QString>

// The text of a JSON string value (or the JSON itself), for readable comparisons.
inline QString jsonText(const nlohmann::ordered_json &value) {
    // Strings are unwrapped so comparisons show plain text; any other value is dumped as JSON.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

using Json = nlohmann::ordered_json;

class FeedsWire {
public:
    explicit FeedsWire(DevServerFixture &server) : m_server(server) {}

    // With files set, the token is requested for the files resource; a reply without "token" gives
    // an empty string.
    QString token(const QString &userId, bool files = false) {
        const auto body = m_server.get(QStringLiteral("/_test/feeds/token?user_id=%1%2")
                                           .arg(userId, files ? QStringLiteral("&resource=files") : QString())).json();
        return QString::fromStdString(body.value("token", std::string()));
    }
    HttpResult call(const QByteArray &method, const QString &path, const QString &token, const Json &body = nullptr,
                    const QString &query = {}) {
        // query is appended as is after api_key, so it must start with "&".
        const QString url = QStringLiteral("/api/v1.0/") + path + QStringLiteral("?api_key=") + m_server.apiKey() + query;
        // A null body sends no bytes.
        return m_server.send(method, url, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                             "application/json", {{"Authorization", token.toUtf8()}, {"stream-auth-type", "jwt"}});
    }
    HttpResult upload(const QString &token, const QByteArray &bytes, const QByteArray &type) {
        const QByteArray boundary = "----feedsboundary";
        // One multipart part named "file" with a fixed filename; only its Content-Type varies.
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"p.png\"\r\n"
                                "Content-Type: " + type + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
        return m_server.send("POST", QStringLiteral("/api/v1.0/images/?api_key=") + m_server.apiKey(), body,
                             "multipart/form-data; boundary=" + boundary, {{"Authorization", token.toUtf8()}});
    }

private:
    // Held by reference, so the fixture must outlive this object.
    DevServerFixture &m_server;
};

// Builds a "post" activity by actor "SU:" plus the user, with object "1", for use as a request
// body.
inline Json post(const QString &user, const QString &foreignId, const QString &time) {
    return Json{{"actor", ("SU:" + user).toStdString()}, {"verb", "post"}, {"object", "1"},
                {"foreign_id", foreignId.toStdString()}, {"time", time.toStdString()}};
}
