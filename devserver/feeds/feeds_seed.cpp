// Demo content: each staff member's timeline gets a few posts with drawn pictures, written
// the way the program writes them; members like some of them, and one post carries an edit.
// The newest two show a post of four pictures and one with links and an e-mail address.
// The bench content is one staff timeline of many posts over a hundred stored pictures.

#include "feeds_images.h"
#include "feeds_module.h"
#include "feeds_reads.h"
#include "util.h"
#include "wire_time.h"

#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace dev {

namespace {

// Draws a 960×640 PNG whose look depends only on seed. It has a diagonal gradient between two of
// the six colours, four translucent circles, and a label numbered seed + 1 in the bottom-right
// corner. For example, seed 3 fades from colours[3] to a darkened colours[5].
QByteArray drawPicture(int seed) {
    static const QColor colours[] = {QColor(0xef6c00), QColor(0x00838f), QColor(0x6a1b9a),
                                     QColor(0x2e7d32), QColor(0xc62828), QColor(0x1565c0)};
    QImage image(960, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 960, 640);
    gradient.setColorAt(0, colours[seed % 6]);
    gradient.setColorAt(1, colours[(seed + 2) % 6].darker(140));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    // Circle i is 220 px further right than the one before it and 10 px smaller in radius. Its
    // row, (seed + i) % 4, moves it down in steps of 80 px, so neighbouring seeds place their
    // circles differently.
    for (int i = 0; i < 4; ++i)
        painter.drawEllipse(QPoint(160 + 220 * i, 200 + 80 * ((seed + i) % 4)), 90 - 10 * i, 90 - 10 * i);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(72);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignBottom | Qt::AlignRight, QStringLiteral("Velmora %1  ").arg(seed + 1));
    // The painter is ended before the image is encoded, so all drawing has finished by the time
    // pngBytes reads it.
    painter.end();
    return pngBytes(image);
}

// "2024-05-06 07:08:09.123-0400": US Eastern time, as the program writes foreign ids.
QString easternStamp(const QDateTime &utc) {
    // The offset is taken at that instant, so it follows daylight saving: summer stamps end in
    // -0400 and winter stamps in -0500.
    const QDateTime eastern = utc.toTimeZone(QTimeZone("America/New_York"));
    const int offset = eastern.offsetFromUtc() / 60;
    // The sign and the absolute value are written separately. An offset of -240 minutes gives "-",
    // then "04", then "00".
    return eastern.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QStringLiteral("%1%2%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// Both seeds pick texts from this list by index modulo 5. Entry 1 is also the base text of the
// demo edit.
const char *const kPosts[] = {
    "Welcome to Explore! Staff news and community updates appear here.",
    "The community meet-up is on Saturday at 10:00. Details: https://velmora.example/meetup",
    "New help hours: our support team answers every day from 8:00 to 20:00.",
    "Photos from last week's workshop. Thank you all for coming!",
    "Reminder: keep your account details private. Questions? Write to support@velmora.example",
};

}  // namespace

// Nothing happens when there are no accounts or when any feed activity is already stored, so
// seeding a reused data file adds no duplicate posts. Accounts with role "user" become members,
// and every other account becomes staff.
void FeedsModule::seedDemo(const QList<AccountInfo> &accounts) {
    if (accounts.isEmpty() || m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM feed_activities LIMIT 1")))
        return;
    QList<AccountInfo> staff, members;
    for (const AccountInfo &a : accounts)
        (a.role == QLatin1String("user") ? members : staff) << a;

    // Post n is placed n × 26 hours plus n × 7 minutes after a start six days back. Post 5, for
    // example, lands 130 h 35 min after the start.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-6);
    int post = 0, picture = 0;
    QList<Json> made;
    for (const AccountInfo &author : staff) {
        m_users->getOrCreate(author.userId, Json{{"full_name", author.username.toStdString()}, {"profile_image", ""}});
        for (int i = 0; i < 2; ++i, ++post) {
            const QDateTime when = start.addSecs(post * 26 * 3600 + 7 * 60 * post);
            Json attachments = Json::array();
            // Post n carries n % 3 pictures, so 0, 1 or 2. The shared picture counter gives each
            // picture a new seed and therefore a distinct file name.
            for (int p = 0; p < post % 3; ++p)
                attachments.push_back(storedPicture(author.userId, picture++));
            // made keeps the added activities in creation order. The likes and the edit below
            // choose posts by their index in it.
            made << addSeedPost(author, when, QString::fromUtf8(kPosts[post % 5]), attachments);
        }
    }
    // The newest two, by the first staff member.
    if (!staff.isEmpty()) {
        // These two posts are timed one and two hours before now rather than from start. Their
        // pictures take seeds from the same counter, which continues past every earlier seed.
        const AccountInfo &author = staff.front();
        Json four = Json::array();
        for (int p = 0; p < 4; ++p, ++picture)
            four.push_back(storedPicture(author.userId, picture));
        made << addSeedPost(author, QDateTime::currentDateTimeUtc().addSecs(-2 * 3600),
                            QStringLiteral("Four views of the new community room. More at www.velmora.example/room"), four);
        made << addSeedPost(author, QDateTime::currentDateTimeUtc().addSecs(-3600),
                            QStringLiteral("Useful links: https://velmora.example/help and http://status.velmora.example. "
                                           "Questions about your account? Write to accounts@velmora.example."),
                            Json::array());
    }
    // Likes by members (and by the first staff member on every other post).
    for (int i = 0; i < made.size(); ++i) {
        // Every activity in made is expected to carry a string "id".
        const QString activityId = QString::fromStdString(made[i]["id"].get<std::string>());
        // Member m likes post i unless i + m is a multiple of 3. Post 0, for example, gets likes
        // from members 1 and 2 but not from member 0. Each liker is made a feed user before its
        // reaction is added.
        for (int m = 0; m < members.size(); ++m)
            if ((i + m) % 3 != 0) {
                m_users->getOrCreate(members[m].userId, Json{{"full_name", members[m].username.toStdString()}, {"profile_image", ""}});
                m_reactions->add(members[m].userId, activityId, QStringLiteral("like"), Json::object());
            }
        if (!staff.isEmpty() && i % 2 == 1)
            m_reactions->add(staff.front().userId, activityId, QStringLiteral("like"), Json::object());
    }
    // An edit by its author: the program shows the edit's text and pictures instead.
    if (made.size() > 1) {
        // When made has more than one entry, staff is not empty, so made[1] is the second post of
        // the first staff member and its text is kPosts[1].
        const Json &edited = made[1];
        // mid(3) strips the "SU:" prefix that addSeedPost puts on actor, which leaves the author's
        // user id.
        const QString author = QString::fromStdString(edited["actor"].get<std::string>()).mid(3);
        m_reactions->add(author, QString::fromStdString(edited["id"].get<std::string>()), QStringLiteral("edit"),
                         Json{{"tweet", std::string(kPosts[1]) + " (Updated: we start at 10:30.)"},
                              {"img", edited["attachments"]}});
    }
}

Json FeedsModule::storedPicture(const QString &userId, int seed) {
    const QString url = m_images->store(userId, QStringLiteral("photo%1.png").arg(seed), "image/png", drawPicture(seed));
    return Json{{"url", QUrl::toPercentEncoding(url).toStdString()}, {"type", "image"}};
}

// Builds an activity whose actor is "SU:" plus the user id and whose foreign id is "user:", the
// username, ':' and the Eastern-time stamp. The time is written without a zone suffix. The
// activity goes to the author's "timeline" feed, and the call returns whatever m_activities->add
// returns.
Json FeedsModule::addSeedPost(const AccountInfo &author, const QDateTime &when, const QString &text, const Json &attachments) {
    const std::string name = author.username.toStdString();
    const Json activity{{"actor", ("SU:" + author.userId).toStdString()},
                        {"verb", "post"},
                        {"object", "1"},
                        {"foreign_id", ("user:" + author.username + QLatin1Char(':') + easternStamp(when)).toStdString()},
                        {"time", platform::formatWireTime(platform::epochMicros(when), platform::ZoneSuffix::None)},
                        {"tweet", text.toStdString()},
                        {"korvi_name", name},
                        {"feed_name", name},
                        {"attachments", attachments}};
    return m_activities->add({QStringLiteral("timeline"), author.userId}, activity);
}

// The author is the first account whose role is not "user". When there is no such account, nothing
// is seeded at all.
void FeedsModule::seedBench(const QList<AccountInfo> &accounts, int activities) {
    const auto author = std::find_if(accounts.begin(), accounts.end(),
                                     [](const AccountInfo &a) { return a.role != QLatin1String("user"); });
    if (author == accounts.end())
        return;
    m_users->getOrCreate(author->userId, Json{{"full_name", author->username.toStdString()}, {"profile_image", ""}});
    // Every other demo account follows first, so that each post reaches every timeline.
    for (const AccountInfo &reader : accounts)
        if (reader.userId != author->userId) {
            m_users->getOrCreate(reader.userId, Json{{"full_name", reader.username.toStdString()}, {"profile_image", ""}});
            m_activities->follow({QStringLiteral("timeline"), reader.userId}, {QStringLiteral("timeline"), author->userId}, 100);
        }
    QList<Json> pictures;
    // kBenchPictures pictures are stored once, and every bench post reuses them.
    for (int p = 0; p < kBenchPictures; ++p)
        pictures << storedPicture(author->userId, p);
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    // Post i is 600 s older than post i - 1, counting back from three hours before now, so 1,000
    // posts reach 166.5 hours further back. Post i carries i % 3 + 1 pictures, starting at index
    // 3i modulo kBenchPictures. 600LL keeps the product in 64 bits.
    for (int i = 0; i < activities; ++i) {
        Json attachments = Json::array();
        for (int p = 0; p <= i % 3; ++p)
            attachments.push_back(pictures[(i * 3 + p) % kBenchPictures]);
        addSeedPost(*author, newest.addSecs(-600LL * i),
                    QStringLiteral("Timeline post %1: %2").arg(i + 1).arg(QString::fromUtf8(kPosts[i % 5])), attachments);
    }
}

}  // namespace dev
