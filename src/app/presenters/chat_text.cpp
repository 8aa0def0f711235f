/*
 * QML helpers that read a message carried in a QVariant; a value that does not convert to
 * chatkit::Message gives an empty text, or, for the title, the channel name alone.
 */
#include "presenters/chat_text.h"

#include "chat/channel_tile_texts.h"
#include "chat/message_preview.h"

#include "chatkit/models/message.h"

QString ChatText::preview(const QVariant &message, const QString &highlight, const QColor &accent) const {
    if (!message.canConvert<chatkit::Message>())
        return {};
    return buildMessagePreview(message.value<chatkit::Message>(), highlight).styledText(accent);
}

QString ChatText::plainPreview(const QVariant &message, const QString &highlight) const {
    if (!message.canConvert<chatkit::Message>())
        return {};
    return buildMessagePreview(message.value<chatkit::Message>(), highlight).plainText();
}

// E.g. author "Ann" with an empty channel name gives "Ann"; no author with "Book Club" gives "Book
// Club".
QString ChatText::searchResultTitle(const QVariant &message, const QString &channelName) const {
    if (!message.canConvert<chatkit::Message>())
        return channelName;
    const chatkit::Message m = message.value<chatkit::Message>();
    const QString author = m.user ? m.user->displayName() : QString();
    if (channelName.isEmpty())
        return author;
    return author.isEmpty() ? channelName : author + QStringLiteral(" in ") + channelName;
}

QString ChatText::listDate(const QDateTime &at) const {
    return listDateText(at);
}

QString ChatText::nameWithEmail(const QString &name, const QVariantMap &extraData) const {
    const QVariant email = extraData.value(QStringLiteral("email"));
    // A non-text or empty "email" value is ignored; note that no space goes before "<".
    if (email.typeId() != QMetaType::QString || email.toString().isEmpty())
        return name;
    return name + QLatin1Char('<') + email.toString() + QLatin1Char('>');
}
