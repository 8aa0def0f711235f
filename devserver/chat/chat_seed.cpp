// A channel's history written in one transaction, for benchmarks and view tests: many
// messages over many weeks, of every kind a conversation shows.

#include "chat_demo.h"
#include "chat_error.h"
#include "chat_input.h"
#include "chat_render.h"
#include "util.h"

#include <QRandomGenerator>
#include <QSize>

namespace dev::chat {

namespace {

const QStringList kWords = {
    QStringLiteral("meeting"), QStringLiteral("tomorrow"), QStringLiteral("thanks"), QStringLiteral("photos"),
    QStringLiteral("trail"),   QStringLiteral("book"),     QStringLiteral("coffee"), QStringLiteral("plan"),
    QStringLiteral("great"),   QStringLiteral("weekend"),  QStringLiteral("notes"),  QStringLiteral("idea")};

// The history's shape: short bursts minutes apart, a pause of hours after some, and a
// gap of weeks now and then.
qint64 stepSeconds(int i, QRandomGenerator &random) {
    // The 60-step test comes first, so i=59 gets a gap of 14 days plus up to an hour, not 9 hours,
    // even though 59 % 6 == 5. The remaining steps are 1 to 3 minutes.
    if (i % 60 == 59)
        return 14LL * 24 * 3600 + random.bounded(3600);
    if (i % 6 == 5)
        return 9LL * 3600 + random.bounded(3600);
    return 60 + random.bounded(120);
}

// One Seeder writes one history. m_ids lists the ids already inserted, for quotes, and m_urls
// caches stored files by kind and name.
class Seeder {
public:
    Seeder(ChatService &service, const ChannelRow &channel, QStringList authors)
        : m_service(service), m_channel(channel), m_authors(std::move(authors)), m_random(quint32(qHash(channel.cid))) {}

    Json run(int count, const QDateTime &newest) {
        // All steps are drawn first so that the start can be set to newest minus their sum. Steps
        // 100 and 200 start at newest−300, put the first message at newest−200 and put the last at
        // newest.
        std::vector<qint64> steps(static_cast<size_t>(count));
        qint64 total = 0;
        for (int i = 0; i < count; ++i)
            total += steps[static_cast<size_t>(i)] = stepSeconds(i, m_random);
        QDateTime at = newest.addSecs(-total);
        // Messages, reactions and the channel's last-message time are written in one transaction,
        // committed once at the end.
        Database::Transaction transaction(m_service.seedWriter().db());
        Json ids = Json::array();
        for (int i = 0; i < count; ++i) {
            at = at.addSecs(steps[static_cast<size_t>(i)]);
            MessageRow row = message(i, at);
            m_service.seedWriter().insertMessage(row);
            m_ids << row.id;
            ids.push_back(s(row.id));
            react(i, row);
        }
        // lastMessageAt becomes the last message's time. It is set only when at least one message
        // was written.
        if (count > 0) {
            ChannelRow channel = m_channel;
            channel.lastMessageAt = isoTime(at);
            m_service.seedWriter().saveChannel(channel);
        }
        transaction.commit();
        return {{"ids", ids}};
    }

private:
    MessageRow message(int i, const QDateTime &at) {
        MessageRow m;
        m.id = newUuid();
        m.cid = m_channel.cid;
        // Authors take turns in list order.
        m.userId = m_authors[i % m_authors.size()];
        m.createdAt = m.updatedAt = isoTime(at);
        m.text = text(i);
        // i % 17 picks the message's kind: i=20 gives 3, a mention, and i=25 gives 8, a quote. Any
        // other remainder leaves plain text.
        switch (i % 17) {
        case 3: {  // a mention of the next author
            const QString other = m_authors[(i + 1) % m_authors.size()];
            // The mention uses the next author's custom "name", or the id when there is none.
            const UserRow *user = m_service.seedWriter().user(other);
            const QString name = user ? QString::fromStdString(user->custom.value("name", std::string())) : QString();
            m.text = QStringLiteral("@%1 %2").arg(name.isEmpty() ? other : name, m.text);
            m.mentionedUsers.push_back(s(other));
            break;
        }
        case 5:
            m.text += QStringLiteral(" see https://example.org/korvi/page-%1").arg(i);
            break;
        case 7:  // a link written against the word before it
            m.text += QStringLiteral(" details:https://example.org/d?%1").arg(i);
            break;
        case 8:
            // Only messages inserted earlier are in m_ids, so a quote always points backwards.
            if (!m_ids.isEmpty())
                m.quotedMessageId = m_ids[int(m_random.bounded(m_ids.size()))];
            break;
        case 10:  // edited a little later
            // An edited message has its text time and update time 90 seconds after its creation.
            m.textUpdatedAt = m.updatedAt = isoTime(at.addSecs(90));
            m.text += QStringLiteral(" (corrected)");
            break;
        case 12:
            m.type = QStringLiteral("deleted");
            // A deleted message keeps its text and gets deletedAt 30 seconds after creation.
            m.deletedAt = m.updatedAt = isoTime(at.addSecs(30));
            break;
        case 13:
            m.attachments.push_back(image(i));
            break;
        case 14:
            m.attachments.push_back(file(i));
            break;
        case 15:
            // A voice note carries no text, only its attachment.
            m.text.clear();
            m.attachments.push_back(voiceNote(i));
            break;
        default:
            break;
        }
        return m;
    }

    // One to a hundred words, "**bold**" and "_italic_" now and then.
    QString text(int i) {
        // Every eleventh message (i=0, 11, 22, …) gets 60 to 99 words. The rest get 1 to 14, and
        // the "#i " prefix is added at the end.
        const int length = i % 11 == 0 ? 60 + int(m_random.bounded(40)) : 1 + int(m_random.bounded(14));
        QStringList words;
        for (int w = 0; w < length; ++w)
            words << kWords[int(m_random.bounded(kWords.size()))];
        // i % 9 == 4 bolds the first word and i % 9 == 6 italicises the last. The two never fall
        // on the same i.
        if (i % 9 == 4)
            words[0] = QStringLiteral("**%1**").arg(words[0]);
        if (i % 9 == 6)
            words.last() = QStringLiteral("_%1_").arg(words.last());
        return QStringLiteral("#%1 ").arg(i) + words.join(QLatin1Char(' '));
    }

    void react(int i, const MessageRow &m) {
        // Only messages with i % 7 == 2 that are not deleted get reactions, 1 + i % 3 of them,
        // limited by the number of authors. i=9 gets one "like", and i=16 gets "like" and then
        // "love".
        if (i % 7 != 2 || m.type == QLatin1String("deleted"))
            return;
        const int n = 1 + i % 3;
        for (int k = 0; k < n && k < m_authors.size(); ++k)
            m_service.seedWriter().saveReaction({m.id, m_authors[k], k % 2 ? QStringLiteral("love") : QStringLiteral("like"), 1,
                                            Json::object(), m.createdAt, m.createdAt});
    }

    // Files are stored once and shared by every message that carries one. Their addresses
    // are stored relative, as the service stores uploads (see storedAttachments).
    QString stored(const QString &kind, const QString &name, const QByteArray &data, const QString &contentType) {
        // The cache key is the kind followed by the name. The first call stores the file under
        // this channel and the first author, and later calls reuse its address.
        const QString key = kind + name;
        if (!m_urls.contains(key))
            m_urls.insert(key, m_service.files().storeGenerated(m_channel.cid, m_authors.first(), kind, name, data, contentType));
        return m_urls.value(key);
    }

    Json image(int i) {
        const QSize size(480, 320);
        // The "?oh=320&ow=480" size query is added to each message's address. The cached address
        // has no query.
        const QString url = stored(QStringLiteral("image"), QStringLiteral("seed.png"),
                                   drawDemoPicture(QStringLiteral("Seeded"), 1, size), QStringLiteral("image/png")) +
                            QStringLiteral("?oh=%1&ow=%2").arg(size.height()).arg(size.width());
        return Json{{"type", "image"}, {"image_url", s(url)}, {"thumb_url", s(url)},
                    {"title", s(QStringLiteral("photo-%1.png").arg(i))}, {"mime_type", "image/png"},
                    {"original_width", size.width()}, {"original_height", size.height()}};
    }

    Json file(int i) {
        const QByteArray data = QByteArrayLiteral("Seeded notes\n");
        const QString url = stored(QStringLiteral("file"), QStringLiteral("notes.txt"), data, QStringLiteral("text/plain"));
        return Json{{"type", "file"}, {"asset_url", s(url)}, {"title", s(QStringLiteral("notes-%1.txt").arg(i))},
                    {"mime_type", "text/plain"}, {"file_size", data.size()}};
    }

    Json voiceNote(int i) {
        const QByteArray wav = demoToneWav(1.5, 440);
        const QString url = stored(QStringLiteral("file"), QStringLiteral("voice.wav"), wav, QStringLiteral("audio/wav"));
        // The duration field matches the 1.5 seconds of generated tone.
        return Json{{"type", "voicenote"}, {"asset_url", s(url)}, {"title", s(QStringLiteral("voice-%1.wav").arg(i))},
                    {"mime_type", "audio/wav"}, {"file_size", wav.size()}, {"duration", 1.5}};
    }

    ChatService &m_service;
    ChannelRow m_channel;
    QStringList m_authors;
    QRandomGenerator m_random;
    QStringList m_ids;
    QHash<QString, QString> m_urls;
};

}  // namespace

Json seedMessages(ChatService &service, const Json &body) {
    // The channel must be named and must exist.
    const QString cid = optText(body, "cid");
    if (cid.isEmpty())
        throwInput(QStringLiteral("seed_messages needs \"cid\""));
    const ChannelRow *channel = service.seedWriter().channel(cid);
    if (!channel)
        throwNotFound(QStringLiteral("channel %1 does not exist").arg(cid));
    // count takes 100 when absent, with 100000 as its bound.
    const int count = boundedInt(body, "count", 100, 100000, "count");
    // Authors are the given user_ids or, failing that, the channel's members. Ids with no user row
    // are dropped, and an empty result is refused.
    QStringList authors = body.contains("user_ids") ? idList(body["user_ids"], "user_ids") : service.seedWriter().memberIds(cid);
    authors.removeIf([&](const QString &id) { return !service.seedWriter().user(id); });
    if (authors.isEmpty())
        throwInput(QStringLiteral("seed_messages needs authors: \"user_ids\" or members"));
    const QString newestText = optText(body, "newest_at");
    // newest_at defaults to one minute before the current UTC time. Text that does not parse gives
    // an invalid time, which is refused.
    const QDateTime newest = newestText.isEmpty() ? QDateTime::currentDateTimeUtc().addSecs(-60) : parseIsoTime(newestText);
    if (!newest.isValid())
        throwInput(QStringLiteral("\"newest_at\" is not an ISO 8601 time"));
    // The Seeder keeps its own copy of the channel row.
    return Seeder(service, *channel, authors).run(count, newest);
}

}  // namespace dev::chat
