// What a channel's row says: the message preview pieces (mentions, attachment labels, a
// highlighted search text, the cut first piece), the sending state of one's own last
// message, and the row titles of customer-service and ordinary channels.

#include "chat/channel_tile_texts.h"
#include "chat/message_preview.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"

#include <QTest>

using namespace chatkit;

namespace {

// Builds a shared User. The role defaults to "user", which counts as a non-staff role in the title
// rows.
UserPtr user(const QString &id, const QString &name, const QString &role = QStringLiteral("user")) {
    auto u = std::make_shared<User>();
    u->id = id;
    u->name = name;
    u->role = role;
    return u;
}

Attachment attachment(const QString &type, const QString &title = {}) {
    Attachment a;
    a.type = type;
    a.title = title;
    return a;
}

// Fills in both userId and the user object, so a member is found by id and also shows its name.
Member member(const UserPtr &u) {
    Member m;
    m.userId = u->id;
    m.user = u;
    return m;
}

}  // namespace

// Each test function gets a new ChatClient from init, so users, channels and the signed-in user
// never carry over from one test to the next.
class ChannelTileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;

    // The signed-in user's name is set to the same value as its id.
    void signIn(const QString &id, const QString &role) {
        OwnUser me;
        me.id = id;
        me.name = id;
        me.role = role;
        client->state()->setCurrentUser(me);
    }

    // Builds a "messaging" channel with cid "messaging:<id>", the given extra data and the given
    // members, passes it to the client's channel store, and returns the ChannelState it gives
    // back.
    ChannelState *channelOf(const QString &id, const QList<UserPtr> &members, const Json &extra = Json::object()) {
        ChannelStateData data;
        data.channel.type = QStringLiteral("messaging");
        data.channel.id = id;
        data.channel.cid = QStringLiteral("messaging:") + id;
        data.channel.extraData = CustomData(extra);
        for (const UserPtr &u : members)
            data.members << member(u);
        return clientContext(*client).channels.applyChannelState(data, false);
    }

private slots:
    void init() { client = std::make_unique<ChatClient>(QStringLiteral("key")); }
    void cleanup() { client.reset(); }

    // With no match, the whole text is one piece. Each match adds a label piece and the text after
    // it, so n matches give 2n+1 pieces, and edge pieces can be empty. Empty labels are ignored,
    // labels are matched as literal text rather than patterns, case is ignored while the text
    // keeps its own case, and the longer label "@Anna" is preferred over "@Ann".
    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("no labels") << "hello there" << QStringList() << QStringList{"hello there"};
        QTest::newRow("empty label is left out") << "abc" << QStringList{""} << QStringList{"abc"};
        QTest::newRow("empty beside a real one") << "say hi now" << QStringList{"", "hi"} << QStringList{"say ", "hi", " now"};
        QTest::newRow("pattern characters are literal") << "x (a+b) y" << QStringList{"(a+b)"} << QStringList{"x ", "(a+b)", " y"};
        QTest::newRow("longest label first") << "hi @Anna!" << QStringList{"@Ann", "@Anna"} << QStringList{"hi ", "@Anna", "!"};
        QTest::newRow("case ignored") << "Book club" << QStringList{"BOOK"} << QStringList{"", "Book", " club"};
        QTest::newRow("two matches, 2n+1 pieces") << "ab ab" << QStringList{"ab"} << QStringList{"", "ab", " ", "ab", ""};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, pieces);
        QCOMPARE(splitAtLabels(text, labels), pieces);
    }

    void lastCharactersKeepEmojiWhole() {
        // The last 10 characters of the 16-letter text start at "g".
        QCOMPARE(lastCharacters(QStringLiteral("abcdefghijklmnop"), 10), QStringLiteral("ghijklmnop"));
        // Each flag and family emoji is several UTF-16 units but one character.
        const QString text = QStringLiteral("start 🇫🇷👨‍👩‍👧 end");
        // Counting characters rather than UTF-16 units, "art", a space, the flag, the family, a
        // space and "end" make 10. Neither emoji is cut in half.
        QCOMPARE(lastCharacters(text, 10), QStringLiteral("art 🇫🇷👨‍👩‍👧 end"));
        // A text shorter than the limit comes back whole.
        QCOMPARE(lastCharacters(QStringLiteral("ab"), 10), QStringLiteral("ab"));
    }

    // In the plain form, the text has its outer spaces trimmed and no markup. In the styled form,
    // mentions are bold and a highlight that matches exactly, case included, is wrapped in a font
    // tag of the given colour. System messages are italic and file titles with their separators
    // are italic. &, < and > are escaped only in the styled form.
    void preview_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mentioned");   // names
        QTest::addColumn<QStringList>("attachments");  // type[:title]
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("styled");
        QTest::newRow("plain text") << "  Hello there  " << QStringList() << QStringList() << "" << "regular"
                                    << "Hello there" << "Hello there";
        QTest::newRow("image and text") << "Nice view" << QStringList() << QStringList{"image:photo.png"} << "" << "regular"
                                        << "...📷 Nice view" << "...📷 Nice view";
        QTest::newRow("mention in the middle")
            << "Please ask our organiser @Ann about it" << QStringList{"Ann"} << QStringList() << "" << "regular"
            << "... organiser @Ann about it" << "... organiser <b>@Ann</b> about it";
        QTest::newRow("@Anna not cut as @Ann") << "thanks @Anna" << QStringList{"Ann", "Anna"} << QStringList() << ""
                                                << "regular" << "...thanks @Anna" << "...thanks <b>@Anna</b>";
        QTest::newRow("highlight exact case coloured")
            << "the book club" << QStringList() << QStringList() << "book" << "regular" << "...the book club"
            << "...the <font color=\"#ff0000\">book</font> club";
        QTest::newRow("highlight other case not coloured")
            << "The Book club" << QStringList() << QStringList() << "book" << "regular" << "...The Book club"
            << "...The Book club";
        QTest::newRow("highlight with pattern characters")
            << "solve (a+b) now" << QStringList() << QStringList() << "(a+b)" << "regular" << "...solve (a+b) now"
            << "...solve <font color=\"#ff0000\">(a+b)</font> now";
        QTest::newRow("files with separators") << "" << QStringList() << QStringList{"file:notes.txt", "file:"} << ""
                                               << "regular" << "notes.txt , File" << "<i>notes.txt , </i>File";
        QTest::newRow("gif and video") << "" << QStringList() << QStringList{"giphy", "video"} << "" << "regular"
                                       << "...[GIF] 🎬" << "...[GIF] 🎬";
        QTest::newRow("markup is escaped") << "<b>x</b> & y" << QStringList() << QStringList() << "" << "regular"
                                           << "<b>x</b> & y" << "&lt;b&gt;x&lt;/b&gt; &amp; y";
        QTest::newRow("system message in italics") << "Ann joined" << QStringList() << QStringList() << "" << "system"
                                                   << "Ann joined" << "<i>Ann joined</i>";
        // The thumbs-up emoji with skin tone stays whole where the text before the mention is cut.
        QTest::newRow("emoji at the cut") << "aaaaaaaaaaaa 👍🏽👍🏽 done! @Bo" << QStringList{"Bo"} << QStringList() << ""
                                          << "regular" << "...a 👍🏽👍🏽 done! @Bo" << "...a 👍🏽👍🏽 done! <b>@Bo</b>";
    }
    void preview() {
        QFETCH(QString, text);
        QFETCH(QStringList, mentioned);
        QFETCH(QStringList, attachments);
        QFETCH(QString, highlight);
        QFETCH(QString, type);
        QFETCH(QString, plain);
        QFETCH(QString, styled);
        Message m;
        m.type = type;
        m.setText(text);
        for (const QString &name : mentioned)
            m.editDetails().mentionedUsers << user(name.toLower(), name);
        for (const QString &a : attachments) {
            const QStringList parts = a.split(QLatin1Char(':'));
            // parts.value(1) gives an empty title when the entry has no ":title" part.
            m.attachments << attachment(parts.at(0), parts.value(1));
        }
        const MessagePreview p = buildMessagePreview(m, highlight);
        QCOMPARE(p.plainText(), plain);
        QCOMPARE(p.styledText(QColor(Qt::red)), styled);
    }

    void attachmentTitlesAreItalic() {
        Message m;
        m.attachments << attachment(QStringLiteral("file"), QStringLiteral("a.pdf"));
        m.setText(QStringLiteral("see a.pdf"));
        // The label is the title; the text keeps its own words plain.
        QCOMPARE(buildMessagePreview(m).styledText(Qt::red), QStringLiteral("<i>a.pdf</i> see a.pdf"));
    }

    void englishTranslationFirst() {
        Message m;
        m.setText(QStringLiteral("Bonjour"));
        m.editDetails().i18n = CustomData(Json{{"language", "fr"}, {"en_text", "Hello"}});
        // When the i18n data carries "en_text", the preview shows it in place of the original
        // text.
        QCOMPARE(buildMessagePreview(m).plainText(), QStringLiteral("Hello"));
    }

    // One's own sent message counts as "read" only when enough members who are not the author have
    // read it after it was made: 1 of 2 other members is not enough, 1 of 1 is. With no other
    // member, the message stays "sent". A sending or failed status is shown as it is, and another
    // author's message gives an empty state.
    void sendingState_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("readers");
        QTest::addColumn<QString>("author");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 members, 1 reader: sent") << 3 << 1 << "me" << int(Message::Status::Sent) << "sent";
        QTest::newRow("3 members, 2 readers: read") << 3 << 2 << "me" << int(Message::Status::Sent) << "read";
        QTest::newRow("2 members, 1 reader: read") << 2 << 1 << "me" << int(Message::Status::Sent) << "read";
        QTest::newRow("nobody loaded, nobody read: sent") << 0 << 0 << "me" << int(Message::Status::Sent) << "sent";
        QTest::newRow("alone, no reader: never read") << 1 << 0 << "me" << int(Message::Status::Sent) << "sent";
        QTest::newRow("sending") << 2 << 0 << "me" << int(Message::Status::Sending) << "sending";
        QTest::newRow("failed") << 2 << 1 << "me" << int(Message::Status::Failed) << "failed";
        QTest::newRow("someone else's message") << 2 << 1 << "u1" << int(Message::Status::Sent) << "";
    }
    void sendingState() {
        QFETCH(int, members);
        QFETCH(int, readers);
        QFETCH(QString, author);
        QFETCH(int, status);
        QFETCH(QString, expected);
        signIn(QStringLiteral("me"), QStringLiteral("user"));
        QList<UserPtr> users{user(QStringLiteral("me"), QStringLiteral("Me"))};
        // The test adds members u1 up to u(members-1) next to "me". A count of 0 then removes "me"
        // as well.
        for (int i = 1; i < members; ++i)
            users << user(QStringLiteral("u%1").arg(i), QStringLiteral("U%1").arg(i));
        if (members == 0)
            users.clear();
        ChannelState *state = channelOf(QStringLiteral("c"), users);
        Message m;
        m.id = QStringLiteral("m1");
        m.cid = state->cid();
        m.user = author == QLatin1String("me") ? user(QStringLiteral("me"), QStringLiteral("Me")) : user(author, author);
        // The readers below read at 2000, after this message at 1000, so they count.
        m.createdAt = 1000;
        m.status = static_cast<Message::Status>(status);
        m.setText(QStringLiteral("hi"));
        state->upsertMessage(m);
        ChannelStateData reads;
        reads.channel = state->data();
        reads.members = state->members();
        for (int i = 1; i <= readers; ++i) {
            Read r;
            r.user = user(QStringLiteral("u%1").arg(i), QString());
            r.lastRead = 2000;
            reads.reads << r;
        }
        // A reader who read before the message does not count.
        Read early;
        early.user = user(QStringLiteral("u9"), QString());
        early.lastRead = 500;
        reads.reads << early;
        // The reads are applied together with the channel's current data and members, so neither
        // is lost by this query.
        state->applyQuery(reads);
        // The "::" prefix calls the free function, because this slot has the same name and would
        // otherwise hide it.
        QCOMPARE(sendingStateName(::sendingState(*state, QStringLiteral("me"))), expected);
    }

    void titles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("customerIsMember");
        QTest::addColumn<bool>("customerKnown");
        QTest::addColumn<QString>("title");
        // Every customer-service title seen by staff ends with this fixed suffix.
        const QString suffix = QStringLiteral("的客服支持");
        // In a "customer_service-42" channel, staff see the customer's name from the members, or
        // from the client's user cache if the customer is not a member. Failing both, they see the
        // id after the "-", or the fallback title if there is no id. A plain user sees the given
        // customer-service title instead.
        QTest::newRow("customer service, staff, member") << "admin" << "customer_service-42" << "" << true << false
                                                        << "Ann" + suffix;
        QTest::newRow("customer service, staff, cached") << "customer_service" << "customer_service-42" << "" << false
                                                        << true << "Ann" + suffix;
        QTest::newRow("customer service, staff, unknown") << "admin" << "customer_service-42" << "" << false << false
                                                         << "42" + suffix;
        QTest::newRow("customer service, staff, no id") << "admin" << "customer_service" << "" << false << false
                                                       << "No title" + suffix;
        QTest::newRow("customer service, member") << "user" << "customer_service-42" << "" << true << true
                                                 << QStringLiteral("Help Desk");
        // A named channel shows its name. Otherwise the title is built from the other members, and
        // with nobody else it is the fallback title.
        QTest::newRow("named") << "user" << "c1" << "Book Club" << false << false << "Book Club";
        QTest::newRow("generated") << "user" << "c2" << "" << true << false << "Ann";
        QTest::newRow("nobody else") << "user" << "c3" << "" << false << false << "No title";
    }
    void titles() {
        QFETCH(QString, role);
        QFETCH(QString, channelId);
        QFETCH(QString, name);
        QFETCH(bool, customerIsMember);
        QFETCH(bool, customerKnown);
        QFETCH(QString, title);
        signIn(QStringLiteral("7"), role);
        const UserPtr ann = user(QStringLiteral("42"), QStringLiteral("Ann"));
        // Stores the customer in the client's user cache without making them a member of the
        // channel.
        if (customerKnown)
            client->state()->updateUser(ann);
        QList<UserPtr> members{user(QStringLiteral("7"), QStringLiteral("Me"), role)};
        if (customerIsMember)
            members << ann;
        Json extra = Json::object();
        // The "name" key is set only for named rows, so the other rows have no name at all.
        if (!name.isEmpty())
            extra["name"] = name.toStdString();
        channelOf(channelId, members, extra);
        // Looks the channel up by type and id, as it was stored by channelOf.
        Channel *channel = client->channel(QStringLiteral("messaging"), channelId);
        QCOMPARE(channelTileTitle(*channel, *client, QStringLiteral("No title"), QStringLiteral("Help Desk")), title);
    }

    // A time on the same day shows as hours and minutes, the day before as "Yesterday", three days
    // back as the weekday name, thirty days back as day/month/year with slashes, and an invalid
    // time as an empty string.
    void listDates_data() {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("text");
        const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
        QTest::newRow("today") << now.addSecs(-3600) << "14:00";
        QTest::newRow("yesterday") << now.addDays(-1) << "Yesterday";
        QTest::newRow("this week") << now.addDays(-3) << "Tuesday";
        QTest::newRow("older") << now.addDays(-30) << "10/04/2024";
        QTest::newRow("none") << QDateTime() << "";
    }
    void listDates() {
        QFETCH(QDateTime, at);
        QFETCH(QString, text);
        // "Now" is fixed to the same instant the rows were built from, so the results do not
        // depend on the real date.
        QCOMPARE(listDateText(at, QDateTime(QDate(2024, 5, 10), QTime(15, 0))), text);
    }
};

// No window is needed, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ChannelTileTest)
#include "channel_tile_test.moc"
