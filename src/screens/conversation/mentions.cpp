/*
 * Builds mention candidates as maps and turns a chosen candidate into composer text plus the user
 * to mention.
 */
#include "mentions.h"

#include "chatkit/client/chat_client.h"

QVariantMap mentionCandidate(const chatkit::User &user) {
    return {{QStringLiteral("id"), user.id}, {QStringLiteral("name"), user.displayName()}, {QStringLiteral("image"), user.image}};
}

chatkit::UserPtr insertMention(chatkit::MessageInputController &input, chatkit::ChatClient *client,
                               const QVariantList &candidates, const QString &userId, const QString &query) {
    QString name;
    // The name comes from the last candidate whose id matches; an unknown id, or an empty name,
    // returns null and leaves the text unchanged.
    for (const QVariant &c : candidates)
        if (c.toMap().value(QStringLiteral("id")).toString() == userId)
            name = c.toMap().value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return nullptr;
    QString text = input.text();
    const QString typed = QLatin1Char('@') + query;
    // When the text no longer ends with "@query", "@name " is appended after it unchanged.
    if (text.endsWith(typed))
        text.chop(typed.size());
    input.setText(text + QLatin1Char('@') + name + QLatin1Char(' '));
    chatkit::UserPtr user = client ? client->user(userId) : nullptr;
    // With no client or no known user, a user is built from the id and the candidate's name.
    if (!user) {
        auto made = std::make_shared<chatkit::User>();
        made->id = userId;
        made->name = name;
        user = made;
    }
    return user;
}
