#pragma once
// Demo members signed in for the new chat and new group screens: their user records, the
// screens' routes in a member's home navigator, and what the devserver was asked.

#include "lists_fixture.h"

#include "chatkit/client/chat_client.h"

#include <QRegularExpression>

class NewChatFixture : public ListsFixture {
public:
    // The demo member's user record as the user list hands it over.
    chatkit::User user(SignedIn &viewer, const QString &username) { return userById(viewer, userId(username)); }
    chatkit::User userById(SignedIn &viewer, const QString &id) {
        const auto found = QCoro::waitFor(viewer.client->queryUsers(chatkit::Json{{"id", id.toStdString()}}));
        if (found.size() != 1)
            qFatal("no such demo user");
        return *found.first();
    }
    QVariant userVariant(SignedIn &viewer, const QString &username) {
        return QVariant::fromValue(user(viewer, username));
    }

    // Users that share no conversation with anybody but `ownerId` (in one group with them).
    QStringList freshUsers(const QString &ownerId, int count, const QString &prefix) {
        const auto seeded = h->server.send("POST", QStringLiteral("/_test/chat/seed_group"),
                                           QByteArray::fromStdString(chatkit::Json{{"owner_id", ownerId.toStdString()},
                                                                                   {"count", count},
                                                                                   {"prefix", prefix.toStdString()}}.dump()));
        return idsIn(seeded.json()["user_ids"]);
    }

    // The JSON bodies of the requests to `path` since the log was cleared.
    QList<chatkit::Json> bodies(const QString &method, const QString &path) {
        QList<chatkit::Json> out;
        for (const auto &request : h->server.loggedRequests(path)) {
            if (request.value("method", std::string()) != method.toStdString())
                continue;
            const auto &body = request["body"];
            out << (body.is_string() ? chatkit::Json::parse(body.get<std::string>(), nullptr, false) : chatkit::Json(body));
        }
        return out;
    }

    static QStringList idsIn(const chatkit::Json &array) {
        QStringList out;
        if (array.is_array())
            for (const auto &id : array)
                out << QString::fromStdString(id.is_string() ? id.get<std::string>() : std::string());
        return out;
    }
};

inline QStringList sorted(QStringList list) {
    list.sort();
    return list;
}
