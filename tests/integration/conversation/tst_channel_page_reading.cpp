// Reading a channel on its page against the devserver, each member on a client of their
// own: where the unread messages begin when the page opens and the jump to them (also
// when they lie before the loaded messages), marking the channel read only while its
// newest message shows in an active window, and files dropped or pasted into the
// composer through its limits, named when refused, and sent.

#include "page_fixture.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/attachment_from_file.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

class ChannelPageReadingTest : public QObject {
    Q_OBJECT
    ChatServer m_server;
    std::map<QString, std::unique_ptr<chatkit::ChatClient>> m_clients;

    chatkit::ChatClient &client(const QString &name) { return *m_clients.at(name); }
    QString id(const QString &name) { return m_server.login(name).userId; }

    // A group of carol's with alice and bob.
    chatkit::Channel *group() {
        return watchedChannel(client(QStringLiteral("carol")), QStringLiteral("reading"), {id("carol"), id("alice"), id("bob")});
    }
    chatkit::Channel *as(const QString &name, chatkit::Channel *channel) {
        chatkit::Channel *c = client(name).channel(channel->type(), channel->id());
        if (!c->state() || !c->state()->isWatched())
            testing::syncWait(c->watch());
        return c;
    }
    // Messages a channel's first load brings.
    static constexpr int kFirstPage = 100;

    QStringList sendMany(const QString &name, chatkit::Channel *channel, const QString &prefix, int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << testing::syncWait(as(name, channel)->sendMessage(textMessage(prefix + QString::number(i)))).id;
        return ids;
    }

    // Counts alice's read marks of a channel as bob's client receives them.
    struct ReadMarks {
        int count = 0;
        chatkit::Subscription subscription;
    };
    std::unique_ptr<ReadMarks> readMarks(chatkit::Channel *channel, const QString &reader) {
        as(QStringLiteral("bob"), channel);
        auto marks = std::make_unique<ReadMarks>();
        const QString cid = channel->cid();
        const QString readerId = id(reader);
        marks->subscription = client(QStringLiteral("bob")).on(
            {QStringLiteral("message.read")}, [counter = marks.get(), cid, readerId](const chatkit::Event &e) {
                if (e.cid == cid && e.user && e.user->id == readerId)
                    ++counter->count;
            });
        return marks;
    }
    // Whatever the page's client sent before now has reached bob: a typing notice sent
    // afterwards reaches him behind it.
    bool settled(ChannelPageState *page) {
        int seen = 0;
        const QString cid = page->channel()->cid();
        const QString sender = page->channel()->client()->currentUserId();
        auto subscription = client(QStringLiteral("bob")).on({QStringLiteral("typing.start")}, [&](const chatkit::Event &e) {
            if (e.cid == cid && e.user && e.user->id == sender)
                ++seen;
        });
        testing::syncWait(page->channel()->keystroke());
        const bool arrived = QTest::qWaitFor([&] { return seen > 0; }, 10000);
        testing::syncWait(page->channel()->stopTyping());
        return arrived;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        for (const char *name : {"alice", "bob", "carol"})
            m_clients[QLatin1String(name)] = m_server.connected(QLatin1String(name));
    }
    void cleanupTestCase() { m_clients.clear(); }

    void unreadMarkerAndJumpAtOpen_data() {
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("unread");
        QTest::newRow("nothing unread") << 3 << 0;
        QTest::newRow("one unread, in view at the bottom") << 3 << 1;
        QTest::newRow("five unread") << 3 << 5;
        // More than the first page of messages holds: the first unread is not loaded.
        QTest::newRow("more unread than the first page") << 5 << kFirstPage + 10;
        // Never read: no last read message, the unread ones are counted.
        QTest::newRow("never read, more than the first page") << -1 << kFirstPage + 10;
    }
    void unreadMarkerAndJumpAtOpen() {
        QFETCH(int, read);
        QFETCH(int, unread);
        chatkit::Channel *channel = group();
        if (read >= 0) {
            sendMany("bob", channel, "read ", read);
            testing::syncWait(as("alice", channel)->markRead());
        }
        const QStringList unreadIds = sendMany("bob", channel, "unread ", unread);

        // A client of alice's that has not loaded the channel yet, as after a start.
        auto fresh = m_server.connected(QStringLiteral("alice"));
        MemberView v(fresh.get());
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        ChannelMessagesModel *messages = page->messages();
        QCOMPARE(page->unreadAtOpen(), unread);
        if (unread == 0) {
            QCOMPARE(messages->firstUnreadRow(), -1);
            QVERIFY(!page->showJumpToUnread());
            return;
        }
        const bool loaded = unread < kFirstPage;
        QCOMPARE(messages->firstUnreadBeforeLoaded(), !loaded);
        QCOMPARE(messages->firstUnreadId(), loaded ? unreadIds.first() : QString());
        if (loaded) {
            QCOMPARE(messages->firstUnreadRow(), unread - 1);
            QVERIFY(v.role(unreadIds.first(), ChannelMessagesModel::FirstUnreadRole).toBool());
            QVERIFY(!v.role(unreadIds.last(), ChannelMessagesModel::FirstUnreadRole).toBool() || unread == 1);
        }

        // The view shows the newest two rows: the jump is offered unless the first
        // unread one is among them.
        page->setVisibleRows(0, 1);
        QCOMPARE(page->showJumpToUnread(), unread > 2);
        if (!page->showJumpToUnread())
            return;
        QSignalSpy shown(page, &ChannelPageState::showRow);
        page->jumpToFirstUnread();
        QVERIFY(shown.count() == 1 || shown.wait(10000));
        const int row = shown.first().first().toInt();
        QCOMPARE(messages->messageIdAt(row), unreadIds.first());
        QCOMPARE(messages->firstUnreadRow(), row);
        // Loaded around the last read message: it is there too, and the newest are not.
        // Never read: older pages were loaded down to the first message.
        QCOMPARE(page->hasNewerMessages(), !loaded && read >= 0);
        QCOMPARE(messages->rowOf(unreadIds.first()) < messages->rowCount() - 1, read > 0);

        // Once the reader has seen it, the jump is gone for good.
        page->setVisibleRows(row - 1, row + 1);
        QVERIFY(!page->showJumpToUnread());
        page->setVisibleRows(0, 1);
        QVERIFY(!page->showJumpToUnread());
        QVERIFY(v.role(unreadIds.first(), ChannelMessagesModel::FirstUnreadRole).toBool());
    }

    // The channel was taken up with a full first page, so the service may hold older
    // messages; the rest arrived live. Counting finds the first unread among the loaded
    // ones: it is marked, and the jump goes there without loading anything.
    void unreadCountedAmongMessagesThatArrivedLive() {
        chatkit::Channel *channel = watchedChannel(client(QStringLiteral("carol")), QStringLiteral("reading-live"),
                                                   {id("carol"), id("alice"), id("bob")});
        QStringList unreadIds = sendMany("bob", channel, "first page ", kFirstPage);
        auto fresh = m_server.connected(QStringLiteral("alice"));
        chatkit::Channel *watched = fresh->channel(QStringLiteral("messaging"), channel->id());
        testing::syncWait(watched->watch());
        QVERIFY(watched->state()->hasOlderMessages());
        unreadIds << sendMany("bob", channel, "live ", 3);
        QTRY_COMPARE(watched->state()->messages().size(), kFirstPage + 3);

        MemberView v(fresh.get());
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QCOMPARE(page->unreadAtOpen(), kFirstPage + 3);
        ChannelMessagesModel *messages = page->messages();
        QVERIFY(!messages->firstUnreadBeforeLoaded());
        QCOMPARE(messages->firstUnreadId(), unreadIds.first());
        page->setVisibleRows(0, 1);
        QVERIFY(page->showJumpToUnread());
        QSignalSpy shown(page, &ChannelPageState::showRow);
        page->jumpToFirstUnread();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(messages->messageIdAt(shown.first().first().toInt()), unreadIds.first());
    }

    void markReadOnlyAtTheBottomOfAnActiveWindow_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("active window, newest in view") << true << true;
        QTest::newRow("inactive window, newest in view") << false << true;
        QTest::newRow("active window, scrolled up") << true << false;
        QTest::newRow("inactive window, scrolled up") << false << false;
    }
    void markReadOnlyAtTheBottomOfAnActiveWindow() {
        QFETCH(bool, active);
        QFETCH(bool, bottom);
        chatkit::Channel *channel = group();
        sendMany("bob", channel, "hello ", 3);
        auto marks = readMarks(channel, "alice");
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QCOMPARE(v.state()->unreadCount(), 3);

        // The view reports every frame while it scrolls and settles.
        page->setWindowActive(active);
        for (int frame = 0; frame < 30; ++frame) {
            page->setBottomVisible(frame % 2 == 0 || bottom);
            page->setVisibleRows(0, 2);
        }
        const bool marked = active && bottom;
        QCOMPARE(page->markReadPending(), marked);
        QTRY_VERIFY_WITH_TIMEOUT(!page->markReadPending(), 10000);
        QVERIFY(settled(page));
        QCOMPARE(marks->count, marked ? 1 : 0);
        QCOMPARE(v.state()->unreadCount(), marked ? 0 : 3);
        // bob's client knows alice read up to the newest message.
        const chatkit::Read *aliceRead = nullptr;
        for (const chatkit::Read &r : as("bob", channel)->state()->reads())
            if (r.userId() == id("alice"))
                aliceRead = &r;
        QVERIFY(aliceRead);
        QCOMPARE(aliceRead->unreadMessages, marked ? 0 : 3);
    }

    void markReadAgainAsMessagesArrive() {
        chatkit::Channel *channel = group();
        sendMany("bob", channel, "before ", 2);
        auto marks = readMarks(channel, "alice");
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        page->setWindowActive(true);
        page->setBottomVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(marks->count, 1, 10000);

        // A new message while the newest shows: read again.
        sendMany("bob", channel, "while reading ", 1);
        QTRY_COMPARE_WITH_TIMEOUT(marks->count, 2, 10000);

        // A message of bob's stays unread while the page holds back, and is read once
        // `release` lets the page go on.
        const auto heldUntil = [&](const std::function<void()> &release) {
            const int before = marks->count;
            sendMany("bob", channel, "held back ", 1);
            QTRY_COMPARE_WITH_TIMEOUT(v.state()->unreadCount(), 1, 10000);
            QVERIFY(!page->markReadPending());
            QVERIFY(settled(page));
            QCOMPARE(marks->count, before);
            release();
            QTRY_COMPARE_WITH_TIMEOUT(marks->count, before + 1, 10000);
        };
        // The window loses the focus, then gets it back.
        page->setWindowActive(false);
        heldUntil([&] { page->setWindowActive(true); });
        if (QTest::currentTestFailed())
            return;
        // Scrolled up, then down to the newest again.
        page->setBottomVisible(false);
        heldUntil([&] { page->setBottomVisible(true); });
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!page->markReadPending());
        QVERIFY(settled(page));
        QCOMPARE(marks->count, 4);
        QCOMPARE(v.state()->unreadCount(), 0);
    }

    void notReadWhileAnOlderPartOfTheHistoryShows() {
        chatkit::Channel *channel = group();
        sendMany("bob", channel, "read ", 3);
        testing::syncWait(as("alice", channel)->markRead());
        const QStringList unread = sendMany("bob", channel, "unread ", kFirstPage + 10);
        auto marks = readMarks(channel, "alice");
        auto fresh = m_server.connected(QStringLiteral("alice"));
        MemberView v(fresh.get());
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QSignalSpy shown(page, &ChannelPageState::showRow);
        page->jumpToFirstUnread();
        QVERIFY(shown.wait(10000));
        QVERIFY(page->hasNewerMessages());

        // The bottom row of the loaded part is not the channel's newest message.
        page->setWindowActive(true);
        page->setBottomVisible(true);
        QVERIFY(!page->markReadPending());
        // Reading on down loads the newer messages until the newest is there; then the
        // channel is read.
        while (page->hasNewerMessages()) {
            const int rows = page->messages()->rowCount();
            page->loadNewer();
            QTRY_VERIFY_WITH_TIMEOUT(page->messages()->rowCount() > rows, 10000);
        }
        QCOMPARE(page->messages()->messageIdAt(0), unread.last());
        QTRY_COMPARE_WITH_TIMEOUT(marks->count, 1, 10000);
        QCOMPARE(v.state()->unreadCount(), 0);
    }

    void droppedFilesThroughTheLimits_data() {
        QTest::addColumn<QStringList>("files");  // "name:bytes"; a name ending in "/" is a folder
        QTest::addColumn<int>("taken");
        QTest::addColumn<QStringList>("refused");  // named in the snack bar
        QTest::addColumn<bool>("tooLarge");         // one was refused with the error sheet
        QTest::newRow("two small files") << QStringList{"notes.txt:12", "photo.png:2048"} << 2 << QStringList{} << false;
        QTest::newRow("exactly the size limit") << QStringList{"exact.bin:104857600"} << 1 << QStringList{} << false;
        QTest::newRow("one byte over the size limit")
            << QStringList{"big.bin:104857601", "small.txt:5"} << 1 << QStringList{} << true;
        QTest::newRow("over the size limit, and a missing file")
            << QStringList{"big.bin:104857601", "missing.txt:-1"} << 0 << QStringList{"missing.txt"} << true;
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << QStringLiteral("f%1.txt:3").arg(i);
        QTest::newRow("twelve files, ten taken") << twelve << 10 << QStringList{"f11.txt", "f12.txt"} << false;
        QTest::newRow("a folder and a missing file")
            << QStringList{"folder/:0", "missing.txt:-1", "ok.txt:1"} << 1 << QStringList{"folder", "missing.txt"} << false;
    }
    void droppedFilesThroughTheLimits() {
        QFETCH(QStringList, files);
        QFETCH(int, taken);
        QFETCH(QStringList, refused);
        QFETCH(bool, tooLarge);
        QTemporaryDir dir;
        QStringList urls;
        for (const QString &spec : files) {
            const QString name = spec.section(QLatin1Char(':'), 0, 0);
            const qint64 bytes = spec.section(QLatin1Char(':'), 1).toLongLong();
            const bool folder = name.endsWith(QLatin1Char('/'));
            const QString path = dir.filePath(folder ? name.chopped(1) : name);
            if (folder) {
                QVERIFY(QDir().mkpath(path));
            } else if (bytes >= 0) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                QVERIFY(f.resize(bytes));  // sparse: large files cost no disk
            }
            urls << QUrl::fromLocalFile(path).toString();
        }
        chatkit::Channel *channel = group();
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QVERIFY(page->acceptsFiles());

        const QStringList refusals = page->addFiles(urls);
        QCOMPARE(page->input()->attachments().size(), taken);
        QCOMPARE(refusals.size(), refused.size() + (tooLarge ? 1 : 0));
        // A file above the limit: the error sheet with the limit, whoever else was refused.
        QCOMPARE(v.dialogs->errorSheets,
                 tooLarge ? QStringList{QStringLiteral("The file is too large to upload. The file size limit is 100 MB.")}
                          : QStringList{});
        if (refused.isEmpty()) {
            QVERIFY(v.dialogs->snackBars.isEmpty());
            return;
        }
        // One snack bar naming every refused file, each with its reason.
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        const QStringList lines = v.dialogs->snackBars.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), refused.size());
        for (int i = 0; i < refused.size(); ++i) {
            QVERIFY2(lines[i].startsWith(refused[i] + QStringLiteral(": ")), qPrintable(lines[i]));
            QVERIFY(lines[i].size() > refused[i].size() + 2);
        }
    }

    void pastedImageIsSentAsAnAttachment() {
        chatkit::Channel *channel = group();
        as("bob", channel);
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QGuiApplication::clipboard()->setImage(image);
        QVERIFY(page->input()->pasteFromClipboard());
        QCOMPARE(page->input()->attachments().size(), 1);
        const chatkit::Attachment pasted = page->input()->attachments().first();
        QCOMPARE(pasted.type, QStringLiteral("image"));
        const QString path = pasted.localFilePath();
        QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("korvi"));
        QCOMPARE(QFileInfo(path).dir().absolutePath(), QDir(QDir::tempPath() + QStringLiteral("/korvi")).absolutePath());
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), image.size());

        // Sent: bob gets the image, uploaded.
        page->send();
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->attachments().isEmpty(), 10000);
        chatkit::ChannelState *bobs = as("bob", channel)->state();
        QTRY_VERIFY_WITH_TIMEOUT(bobs->lastMessage() && !bobs->lastMessage()->attachments.isEmpty(), 10000);
        const chatkit::Attachment received = bobs->lastMessage()->attachments.first();
        QCOMPARE(received.type, QStringLiteral("image"));
        QVERIFY(received.imageUrl.startsWith(QLatin1String("http")));

        // With the composer full, a pasted image is refused by its name.
        QTemporaryDir dir;
        QStringList ten;
        for (int i = 0; i < chatkit::kMaxAttachments; ++i) {
            QFile f(dir.filePath(QStringLiteral("t%1.txt").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            ten << f.fileName();
        }
        QVERIFY(page->addFiles(ten).isEmpty());
        QVERIFY(page->input()->pasteFromClipboard());
        QCOMPARE(page->input()->attachments().size(), chatkit::kMaxAttachments);
        QCOMPARE(v.dialogs->snackBars.size(), 1);
        QVERIFY2(v.dialogs->snackBars.last().startsWith(QStringLiteral("Pasted-")), qPrintable(v.dialogs->snackBars.last()));
        QVERIFY(v.dialogs->snackBars.last().contains(chatkit::tooManyFilesText(chatkit::kMaxAttachments)));
    }
};

QTEST_MAIN(ChannelPageReadingTest)
#include "tst_channel_page_reading.moc"
