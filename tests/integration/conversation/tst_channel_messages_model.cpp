// The channel page's message model over a local channel state (no service): rows turned
// round (row 0 the newest) through inserts at both ends, updates and removals, the
// neighbour roles (day divider, grouping) kept current, and what the page decides per
// message (bold, dimming, author line with the e-mail), and where the reader's unread
// messages begin.

#include "channel_messages_model.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a ChannelMessagesModel on a MessageListModel fed from a ChannelState with no service
// behind it. The list's filter hides any message whose text starts with "hidden", and a
// QAbstractItemModelTester checks the model's consistency on every change. Helper messages use
// their id as their text, so filtering and the id lists line up. Timestamps are microseconds,
// written as kMinute offsets from m_day. Each test upserts, removes or applies query pages to the
// state, then reads back rows, roles and the unread marker.
constexpr qint64 kMinute = 60LL * 1000 * 1000;  // microseconds

// Name equals id. An e-mail goes into extraData only when non-empty, so a user without one has no
// email key at all.
chatkit::UserPtr user(const QString &id, const QString &role, const QString &email = {}) {
    auto u = std::make_shared<chatkit::User>();
    u->id = id;
    u->name = id;
    u->role = role;
    if (!email.isEmpty())
        u->extraData = chatkit::CustomData(chatkit::Json{{"email", email.toStdString()}});
    return u;
}

// extra is used only when it is a JSON object, so the default leaves extraData untouched.
chatkit::Message message(const QString &id, const chatkit::UserPtr &author, qint64 at, chatkit::Json extra = {}) {
    chatkit::Message m;
    m.id = id;
    m.type = QStringLiteral("regular");
    m.user = author;
    m.createdAt = at;
    m.setText(id);
    if (extra.is_object())
        m.extraData = chatkit::CustomData(extra);
    return m;
}

}  // namespace

class ChannelMessagesModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<chatkit::ChatClient> m_client;
    std::unique_ptr<chatkit::ChannelState> m_state;
    ChannelMessagesModel *m_model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Noon of a fixed day, taken in milliseconds and multiplied by 1000 to match createdAt's
    // microseconds.
    const qint64 m_day = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch() * 1000;

    QStringList ids() const {
        QStringList out;
        for (int row = 0; row < m_model->rowCount(); ++row)
            out << m_model->messageIdAt(row);
        return out;
    }
    QVariant role(const QString &id, int role) const { return m_model->data(m_model->index(m_model->rowOf(id)), role); }

private slots:
    void init() {
        m_client = std::make_unique<chatkit::ChatClient>(QStringLiteral("key"));
        chatkit::ChannelData data;
        data.type = QStringLiteral("messaging");
        data.id = QStringLiteral("c");
        data.cid = QStringLiteral("messaging:c");
        m_state = std::make_unique<chatkit::ChannelState>(m_client.get(), data);
        auto *list = new chatkit::MessageListModel(m_state.get());
        // Set before the page model is built, so hidden messages never get a row in it.
        list->setFilter([](const chatkit::Message &m) { return !m.text().startsWith(QLatin1String("hidden")); });
        m_model = new ChannelMessagesModel(list, m_state.get());
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup() {
        // The tester is dropped first so it never checks a model while the state under it is being
        // destroyed.
        m_tester.reset();
        m_state.reset();
        m_client.reset();
    }

    void rowsRunNewestFirstThroughInsertsAndRemovals() {
        const auto ann = user("ann", "user");
        m_state->upsertMessage(message("b", ann, m_day + 2 * kMinute));
        m_state->upsertMessage(message("c", ann, m_day + 3 * kMinute));   // newer: row 0
        m_state->upsertMessage(message("a", ann, m_day + 1 * kMinute));   // older: the end
        m_state->upsertMessage(message("hidden", ann, m_day + 4 * kMinute));
        // hidden is filtered out, so three rows remain, newest first.
        QCOMPARE(ids(), QStringList({"c", "b", "a"}));
        QCOMPARE(m_model->rowOf("a"), 2);
        QCOMPARE(m_model->rowOf("hidden"), -1);
        m_state->removeMessage("b");
        QCOMPARE(ids(), QStringList({"c", "a"}));
        chatkit::Message edited = message("a", ann, m_day + 1 * kMinute);
        edited.setText("a, edited");
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        m_state->upsertMessage(edited);
        QVERIFY(!changed.isEmpty());
        // With b removed, c is row 0 and a is row 1, the row dataChanged must start at.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(role("a", chatkit::MessageListModel::TextRole).toString(), QStringLiteral("a, edited"));
    }

    void dayDividerAndGroupingFollowNeighbours() {
        const auto ann = user("ann", "user");
        const auto bob = user("bob", "user");
        // y1 is 24 hours before t1, so each starts its own day.
        m_state->upsertMessage(message("y1", ann, m_day - 24 * 60 * kMinute));
        m_state->upsertMessage(message("t1", ann, m_day));
        m_state->upsertMessage(message("t2", ann, m_day + 2 * kMinute));
        m_state->upsertMessage(message("t3", bob, m_day + 3 * kMinute));
        // t4 comes 27 minutes after t3 from the same author and is not grouped, while t2, 2
        // minutes after t1, is. The grouping threshold lies between those gaps.
        m_state->upsertMessage(message("t4", bob, m_day + 30 * kMinute));
        QVERIFY(role("y1", chatkit::MessageListModel::StartsDayRole).toBool());
        QVERIFY(role("t1", chatkit::MessageListModel::StartsDayRole).toBool());
        QVERIFY(!role("t2", chatkit::MessageListModel::StartsDayRole).toBool());
        QVERIFY(role("t2", chatkit::MessageListModel::GroupedWithPreviousRole).toBool());
        QVERIFY(!role("t3", chatkit::MessageListModel::GroupedWithPreviousRole).toBool());   // another author
        QVERIFY(!role("t4", chatkit::MessageListModel::GroupedWithPreviousRole).toBool());   // too long after
        // A message put between them: its newer neighbour is told.
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        // t0 is one minute before t1 on the same day, so it takes StartsDay from t1 and changes
        // t1's roles.
        m_state->upsertMessage(message("t0", bob, m_day - 1 * kMinute));
        QVERIFY(role("t0", chatkit::MessageListModel::StartsDayRole).toBool());
        QVERIFY(!role("t1", chatkit::MessageListModel::StartsDayRole).toBool());
        bool told = false;
        // Any dataChanged range that covers t1's row counts as telling it.
        for (const auto &args : changed)
            told = told || (args.at(0).toModelIndex().row() <= m_model->rowOf("t1") &&
                            args.at(1).toModelIndex().row() >= m_model->rowOf("t1"));
        QVERIFY(told);
    }

    void decorationsFollowThePage_data() {
        QTest::addColumn<bool>("bolder");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<bool>("mayModerate");
        QTest::addColumn<bool>("showsEmail");
        QTest::addColumn<bool>("staffBold");
        QTest::addColumn<bool>("shadowDimmed");
        QTest::addColumn<QString>("staffAuthorLine");
        // Staff are bold only in bolder mode without a highlight. Shadowed messages are dimmed
        // only for a reader who may moderate, and the e-mail joins the author line only with
        // showsEmail.
        QTest::newRow("bolder, ordinary reader") << true << "" << false << false << true << false << "sam";
        QTest::newRow("bolder with a highlight") << true << "lai" << false << false << false << false << "sam";
        QTest::newRow("normal, moderator") << false << "" << true << false << false << true << "sam";
        QTest::newRow("staff reader sees e-mail") << true << "" << true << true << true << true << "sam<sam@example.org>";
    }
    void decorationsFollowThePage() {
        QFETCH(bool, bolder);
        QFETCH(QString, highlight);
        QFETCH(bool, mayModerate);
        QFETCH(bool, showsEmail);
        QFETCH(bool, staffBold);
        QFETCH(bool, shadowDimmed);
        QFETCH(QString, staffAuthorLine);
        m_state->upsertMessage(message("staff", user("sam", "customer_service", "sam@example.org"), m_day));
        m_state->upsertMessage(message("plain", user("ann", "user"), m_day + kMinute));
        m_state->upsertMessage(message("shadow", user("ann", "user"), m_day + 2 * kMinute, {{"fe_shadowed", true}}));
        MessageDecoration d;
        d.bolderMode = bolder;
        d.highlightText = highlight;
        d.mayModerate = mayModerate;
        d.showsEmail = showsEmail;
        m_model->setDecoration(d);
        QCOMPARE(role("staff", ChannelMessagesModel::BoldRole).toBool(), staffBold);
        QVERIFY(!role("plain", ChannelMessagesModel::BoldRole).toBool());
        QCOMPARE(role("shadow", ChannelMessagesModel::DimmedRole).toBool(), shadowDimmed);
        QVERIFY(!role("plain", ChannelMessagesModel::DimmedRole).toBool());
        QVERIFY(role("shadow", ChannelMessagesModel::AuthorShadowedRole).toBool());
        QCOMPARE(role("staff", ChannelMessagesModel::AuthorLineRole).toString(), staffAuthorLine);
        // The search term is marked in the display text, as a link that searches again.
        const QString shown = role("plain", chatkit::MessageListModel::DisplayTextRole).toString();
        // With highlight "lai" the text "plain" contains it, so the mark appears; an empty
        // highlight never marks.
        QCOMPARE(shown.contains(QLatin1String("korvi-highlight:")), !highlight.isEmpty() && QStringLiteral("plain").contains(highlight));
    }

    // Messages written "id:author:minute", loaded as the newest page of the channel;
    // `wholeHistory`: the page holds the channel's first message too.
    void firstUnreadMarksWhereUnreadBegins_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("readUpTo");  // minute; -1: nothing unread
        QTest::addColumn<bool>("wholeHistory");
        QTest::addColumn<QString>("firstUnread");
        QTest::addColumn<bool>("beforeLoaded");
        // The first unread one once a newer message came in while reading.
        QTest::addColumn<QString>("afterNew");
        // Minutes after m_day. "me" is the reader passed to setUnreadBoundary, so b is the
        // reader's own message.
        const QStringList mixed{"a:ann:1", "b:me:2", "c:ann:3", "d:ann:4"};
        QTest::newRow("nothing unread") << mixed << -1 << true << "" << false << "";
        QTest::newRow("after the last read") << mixed << 2 << true << "c" << false << "c";
        // Read up to minute 4, so nothing loaded is unread; the message that arrives at minute 10
        // then becomes the first unread.
        QTest::newRow("read up to the newest: what comes later is unread") << mixed << 4 << true << "" << false << "new";
        QTest::newRow("own message after the read is not unread")
            << QStringList{"a:ann:1", "b:me:3", "c:ann:4"} << 2 << true << "c" << false << "c";
        QTest::newRow("a hidden first unread: the next shown one")
            << QStringList{"a:ann:1", "hidden:ann:3", "c:ann:4"} << 2 << true << "c" << false << "c";
        // When every loaded message is unread and older ones remain on the service, the marker
        // belongs to an unloaded message: there is no id, and beforeLoaded is true.
        QTest::newRow("every loaded one unread, older ones on the service")
            << QStringList{"a:ann:3", "b:ann:4"} << 1 << false << "" << true << "";
        QTest::newRow("every loaded one unread, the whole history loaded")
            << QStringList{"a:ann:3", "b:ann:4"} << 1 << true << "a" << false << "a";
    }
    void firstUnreadMarksWhereUnreadBegins() {
        QFETCH(QStringList, messages);
        QFETCH(int, readUpTo);
        QFETCH(bool, wholeHistory);
        QFETCH(QString, firstUnread);
        QFETCH(bool, beforeLoaded);
        QFETCH(QString, afterNew);
        chatkit::ChannelStateData data;
        data.channel = m_state->data();
        for (const QString &spec : messages) {
            const QStringList parts = spec.split(QLatin1Char(':'));
            data.messages << message(parts[0], user(parts[1], "user"), m_day + parts[2].toInt() * kMinute);
        }
        chatkit::MessagePage page;
        page.kind = chatkit::MessagePage::Kind::Latest;
        // A limit above the count means the page reached the channel's start. A limit equal to the
        // count leaves older messages possible, as hasOlderMessages confirms.
        page.limit = wholeHistory ? 100 : static_cast<int>(messages.size());
        m_state->applyQuery(data, page);
        QCOMPARE(m_state->hasOlderMessages(), !wholeHistory);

        QSignalSpy changed(m_model, &ChannelMessagesModel::firstUnreadChanged);
        // -1 gives no boundary; otherwise the boundary is that minute after m_day.
        m_model->setUnreadBoundary(readUpTo < 0 ? std::nullopt : std::optional(m_day + readUpTo * kMinute), "me");
        QCOMPARE(m_model->firstUnreadId(), firstUnread);
        QCOMPARE(m_model->firstUnreadBeforeLoaded(), beforeLoaded);
        QCOMPARE(m_model->firstUnreadRow(), firstUnread.isEmpty() ? -1 : m_model->rowOf(firstUnread));
        int marked = 0;
        for (int row = 0; row < m_model->rowCount(); ++row)
            marked += m_model->data(m_model->index(row), ChannelMessagesModel::FirstUnreadRole).toBool() ? 1 : 0;
        QCOMPARE(marked, firstUnread.isEmpty() ? 0 : 1);
        // firstUnreadChanged fires once when a marker or the before-loaded case appears, and never
        // when nothing is unread.
        QCOMPARE(changed.count(), firstUnread.isEmpty() && !beforeLoaded ? 0 : 1);

        // Messages arriving while the reader reads leave a marker where it was.
        m_state->upsertMessage(message("new", user("ann", "user"), m_day + 10 * kMinute));
        // An existing marker stays where it was (c stays c, a stays a). Only when the boundary
        // covered every loaded message does "new" become first unread. The nothing-unread and
        // before-loaded rows stay empty.
        QCOMPARE(m_model->firstUnreadId(), afterNew);
    }

    void olderPageRevealsTheFirstUnread() {
        const auto ann = user("ann", "user");
        chatkit::ChannelStateData data;
        data.channel = m_state->data();
        data.messages << message("u1", ann, m_day + 3 * kMinute) << message("u2", ann, m_day + 4 * kMinute);
        chatkit::MessagePage latest;
        latest.kind = chatkit::MessagePage::Kind::Latest;
        latest.limit = 2;
        m_state->applyQuery(data, latest);
        // Both loaded messages are after minute 2 and older ones may exist, so the first unread is
        // not loaded yet.
        m_model->setUnreadBoundary(m_day + 2 * kMinute, "me");
        QVERIFY(m_model->firstUnreadBeforeLoaded());

        QSignalSpy changed(m_model, &ChannelMessagesModel::firstUnreadChanged);
        QSignalSpy roles(m_model, &QAbstractItemModel::dataChanged);
        chatkit::ChannelStateData older;
        older.channel = m_state->data();
        // u0 is one microsecond past the boundary, so it is unread, while read at minute 1 is not.
        older.messages << message("read", ann, m_day + 1 * kMinute) << message("u0", ann, m_day + 2 * kMinute + 1);
        chatkit::MessagePage olderPage;
        olderPage.kind = chatkit::MessagePage::Kind::Older;
        olderPage.limit = 30;
        m_state->applyQuery(older, olderPage);
        // The older page's messages join at the old end of the turned-round rows.
        QCOMPARE(ids(), QStringList({"u2", "u1", "u0", "read"}));
        QCOMPARE(m_model->firstUnreadId(), QStringLiteral("u0"));
        QVERIFY(!m_model->firstUnreadBeforeLoaded());
        QCOMPARE(changed.count(), 1);
        // The view hears of the marker's row.
        bool told = false;
        for (const auto &args : roles)
            told = told || (args.at(0).toModelIndex().row() == m_model->rowOf("u0") &&
                            args.at(2).value<QList<int>>().contains(ChannelMessagesModel::FirstUnreadRole));
        QVERIFY(told);
    }
};

QTEST_MAIN(ChannelMessagesModelTest)
#include "tst_channel_messages_model.moc"
