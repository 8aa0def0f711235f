/*
 * DemoWriter maps demo usernames to user ids and turns short requests into ChatService calls,
 * giving each write a timestamp in the past. channel backdates a new channel and its members to
 * eleven days ago, before any demo message, so everything starts unread until readAll.
 * conversation and thread draw authors and time jitter from one generator with a fixed seed.
 * Attachments are produced by the media functions, stored through upload and described as
 * attachment Json for sendMessage. seedGalleryDemo is declared here so the gallery scene can use
 * the same writer.
 */
#pragma once
// Writes the demo's chat data through the service's own operations, as its members would
// have, at times in the past; the demo seeds share it.

#include "chat_demo.h"
#include "chat_render.h"
#include "util.h"

#include <QRandomGenerator>

#include <cmath>

namespace dev::chat {

class DemoWriter {
public:
    // The fixed seed makes author choices and jitter follow the same sequence for the same order
    // of calls.
    DemoWriter(ChatService &service, const QHash<QString, QString> &ids)
        : m_service(service), m_ids(ids), m_random(20240501) {}

    // An unknown username gives an empty QString, as QHash::value does.
    QString id(const char *username) const { return m_ids.value(QLatin1String(username)); }
    const UserRow &user(const char *username) const { return m_service.users().requireUser(id(username)); }

    // Turns member usernames into user ids in data["members"], creates a "messaging" channel, then
    // rewrites its dates.
    QString channel(const char *creator, const QString &channelId, Json data, const QStringList &members) {
        Json ids = Json::array();
        for (const QString &member : members)
            ids.push_back(s(id(member.toLatin1().constData())));
        data["members"] = ids;
        const QString cid = m_service.channels().getOrCreate(user(creator), QStringLiteral("messaging"), channelId, data);
        // Demo channels and their members date from before the first message.
        const QString past = isoTime(QDateTime::currentDateTimeUtc().addDays(-11));
        ChannelRow row = *m_service.seedWriter().channel(cid);
        row.createdAt = row.updatedAt = past;
        m_service.seedWriter().saveChannel(row);
        // Iterates over a copy of the member rows, so the saveMember writes do not touch the
        // sequence being walked.
        for (MemberRow member : std::vector<MemberRow>(m_service.seedWriter().members(cid))) {
            member.createdAt = member.updatedAt = member.lastRead = past;
            m_service.seedWriter().saveMember(member);
        }
        return cid;
    }

    // Writes `count` messages spread over the last ten days (over the last half hour
    // when not `old`), by randomly chosen authors.
    QStringList conversation(const QString &cid, const QStringList &authors, const QStringList &lines, int count,
                             int attachmentEvery, bool old = true) {
        QStringList ids;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime start = old ? now.addDays(-10) : now.addSecs(-1800);
        // The old span is ten days less one hour (860,400,000 ms); the recent span is 25 minutes.
        // With up to 60 s of jitter, the last message still lands at least 59 minutes (or 4
        // minutes) before now.
        const qint64 span = old ? 10LL * 24 * 3600 * 1000 - 3600 * 1000 : 1500 * 1000;
        for (int i = 0; i < count; ++i) {
            // Authors are drawn at random; lines cycle as lines[i % size], and ids[i] matches that
            // line.
            const QString author = authors[int(m_random.bounded(authors.size()))];
            Json request{{"text", s(lines[i % lines.size()])}};
            // Every attachmentEvery-th message carries an attachment: with 9, that is i = 8, 17,
            // …. A value of 0 means none.
            if (attachmentEvery > 0 && i % attachmentEvery == attachmentEvery - 1)
                request["attachments"] = Json::array({attachment(cid, author, i)});
            // Message i lands span × i / count after start, plus jitter. With 70 messages, i = 35
            // falls about 4.98 days in.
            const QDateTime at = start.addMSecs(span * i / count + m_random.bounded(60000));
            ids << m_service.messages().sendMessage(user(author.toLatin1().constData()), cid, request, false, isoTime(at)).id;
        }
        return ids;
    }

    // A thread under `parent`, written just after it.
    void thread(const QString &cid, const QString &parent, const QStringList &authors, const QStringList &lines) {
        // parent must be an existing message id, since its createdAt is read directly.
        const auto parentRow = m_service.seedWriter().message(parent);
        QDateTime at = parseIsoTime(parentRow->createdAt);
        for (int i = 0; i < lines.size(); ++i) {
            // Each reply comes 120 to 719 seconds after the one before it.
            at = at.addSecs(120 + m_random.bounded(600));
            // Only the last reply is also shown in the channel.
            Json request{{"text", s(lines[i])}, {"parent_id", s(parent)}, {"show_in_channel", i == lines.size() - 1}};
            m_service.messages().sendMessage(user(authors[i % authors.size()].toLatin1().constData()), cid, request, false, isoTime(at));
        }
    }

    // A message whose attachment is a scraped link preview.
    void linkPreview(const QString &cid, const char *author, const QString &text, const QString &url, const QString &title) {
        const QSize size(600, 315);
        // Variant 3 at 600 × 315; the same uploaded URL serves as both image_url and thumb_url.
        const QByteArray png = drawDemoPicture(title, 3, size);
        const QString image = upload(cid, QLatin1String(author), QStringLiteral("image"), QStringLiteral("preview.png"), png,
                                     QStringLiteral("image/png"));
        const Json request{{"text", s(text)},
                           {"attachments", Json::array({{{"type", "image"}, {"og_scrape_url", s(url)}, {"title_link", s(url)},
                                                         {"title", s(title)}, {"text", "Routes, maps and meeting points."},
                                                         {"image_url", s(image)}, {"thumb_url", s(image)}}})}};
        m_service.messages().sendMessage(user(author), cid, request, false, isoTime(QDateTime::currentDateTimeUtc().addDays(-2)));
    }

    // A message written `daysAgo` days ago (custom fields and quotes in `request`).
    MessageRow say(const char *author, const QString &cid, Json request, double daysAgo) {
        // daysAgo may be fractional: 1.5 gives 129,600 seconds back.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(qint64(-daysAgo * 24 * 3600));
        return m_service.messages().sendMessage(user(author), cid, request, false, isoTime(at));
    }

    ChatService &service() { return m_service; }

    void pin(const char *who, const QString &messageId) {
        m_service.messages().patchMessage(user(who), messageId, Json{{"pinned", true}}, {});
    }

    void react(const char *who, const QString &messageId, const char *type) {
        m_service.messages().sendReaction(user(who), messageId, Json{{"type", type}}, false);
    }

    // except holds user ids, not usernames, and each member not listed is marked read.
    void readAll(const QString &cid, const QStringList &except = {}) {
        for (const MemberRow &m : std::vector<MemberRow>(m_service.seedWriter().members(cid)))
            if (!except.contains(m.userId))
                m_service.channels().markRead(m_service.users().requireUser(m.userId), cid, {}, {});
    }

    // A generated picture as an image attachment, sized for the CDN's resizing: a JPEG
    // photo when `name` ends in ".jpg", else a PNG.
    Json image(const QString &cid, const QString &author, const QString &title, int variant, QSize size,
               const QString &name) {
        const bool photo = name.endsWith(QLatin1String(".jpg"));
        const QByteArray bytes = photo ? drawDemoPhoto(title, variant, size) : drawDemoPicture(title, variant, size);
        const QString mimeType = photo ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
        // The original size is appended for resizing: 480 × 320 gives "?oh=320&ow=480".
        const QString url = upload(cid, author, QStringLiteral("image"), name, bytes, mimeType) +
                            QStringLiteral("?oh=%1&ow=%2").arg(size.height()).arg(size.width());
        return Json{{"type", "image"}, {"image_url", s(url)}, {"thumb_url", s(url)}, {"fallback", s(name)},
                    {"title", s(name)}, {"mime_type", s(mimeType)}, {"file_size", bytes.size()},
                    {"original_width", size.width()}, {"original_height", size.height()}};
    }

    // Generated bytes as an attachment of `type` ("file", "video", ...) served from the CDN.
    Json file(const QString &cid, const QString &author, const char *type, const QString &name, const QByteArray &data,
              const QString &mimeType) {
        // Stored as kind "file" whatever type says; type only sets the attachment's type field.
        const QString url = upload(cid, author, QStringLiteral("file"), name, data, mimeType);
        return Json{{"type", type}, {"asset_url", s(url)}, {"title", s(name)}, {"mime_type", s(mimeType)},
                    {"file_size", data.size()}};
    }

private:
    QString upload(const QString &cid, const QString &author, const QString &kind, const QString &name,
                   const QByteArray &data, const QString &contentType) {
        // Resolves the author's username to an id, and returns what storeGenerated returns, which
        // callers use as the attachment URL.
        return m_service.files().storeGenerated(cid, id(author.toLatin1().constData()), kind, name, data, contentType);
    }

    Json attachment(const QString &cid, const QString &author, int index) {
        static const QStringList titles = {QStringLiteral("Ridge view"), QStringLiteral("Reading corner"),
                                           QStringLiteral("Team lunch"), QStringLiteral("Lake trail"),
                                           QStringLiteral("Sunset"), QStringLiteral("Notes")};
        // index % 4 picks the kind. For general's index 8, that is a PNG titled "Team lunch" named
        // photo-8.png; 26 gives notes-26.txt with "4 attending"; 35 gives a 440 Hz voice note.
        switch (index % 4) {
        case 0:
        case 1:
            return image(cid, author, titles[index % titles.size()], index, QSize(480, 320),
                         QStringLiteral("photo-%1.png").arg(index));
        case 2: {
            const QByteArray text = QStringLiteral("Meeting notes\n\n- agenda agreed\n- next steps shared\n- %1 attending\n")
                                        .arg(3 + index % 5).toUtf8();
            return file(cid, author, "file", QStringLiteral("notes-%1.txt").arg(index), text, QStringLiteral("text/plain"));
        }
        default: {
            // A 1.5-second tone whose pitch steps by 40 Hz with index % 5, from 440 to 600 Hz.
            const QByteArray wav = demoToneWav(1.5, 440 + 40 * (index % 5));
            Json voice = file(cid, author, "voicenote", QStringLiteral("voice-%1.wav").arg(index), wav,
                              QStringLiteral("audio/wav"));
            Json waveform = Json::array();
            // Thirty bars between 0.2 and 0.8, and duration matches the tone's 1.5 seconds.
            for (int i = 0; i < 30; ++i)
                waveform.push_back(0.2 + 0.6 * std::abs(std::sin(i / 3.0 + index)));
            voice["duration"] = 1.5;
            voice["waveform_data"] = waveform;
            return voice;
        }
        }
    }

    ChatService &m_service;
    // A copy of the caller's map, so names added to the caller's map after construction are
    // unknown here.
    QHash<QString, QString> m_ids;
    QRandomGenerator m_random;
};

// Media the galleries and previews show: videos, PDFs, messages with several pictures,
// more pins, a thread whose first message was deleted, and a channel with none of them.
void seedGalleryDemo(DemoWriter &w, const QString &general, const QString &photos, const QString &books);

}  // namespace dev::chat
