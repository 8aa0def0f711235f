// Drives the real channel page as a staff member (the demo administrator) in the general
// channel: by accessible names and keys (Enter, Shift+Enter, Escape, the Menu key,
// Ctrl+F), and keeps pictures of the page, the moderator's menu, the confirmation and the
// empty search in the light and dark themes (build/view-images/) for a person to look at;
// also a conversation opened with unread messages (the jump to them and their marker) and
// an image pasted into the composer.

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"
#include "test_images.h"

#include "channel_page_args.h"
#include "channel_page_state.h"
#include "home_page_state.h"
#include "my_app_state.h"
#include "navigator.h"
#include "preferences.h"
#include "program.h"
#include "watermark.h"

#include "chat/korvi_chat_client.h"

#include "chatkit/client/chat_client.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using view::clickOn;
using view::typeText;

class ChannelPageViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    QPointer<ChannelPageState> m_page;
    QPointer<HomePageState> m_home;

    QQuickWindow *window() const { return m_view.window(); }

    bool grabBoth(const QString &name) { return m_view.savePicturesInBothThemes(name); }
    QQuickItem *item(const QString &name) { return view::shownItemNamed(window(), name); }
    // Another demo member on a chat client of their own.
    std::unique_ptr<chatkit::ChatClient> memberClient(const QString &username) {
        const auto record = m_view.server.login(username);
        chatkit::ChatClientOptions options;
        options.baseUrl = QUrl(m_view.server.baseUrl());
        auto client = std::make_unique<chatkit::ChatClient>(m_view.server.apiKey(), options);
        chatkit::User user;
        user.id = QString::number(record["userId"].get<qint64>());
        QCoro::waitFor(client->connectUser(user, QString::fromStdString(record["cT"].get<std::string>())));
        return client;
    }
    // A new conversation of `member` and the administrator, watched by `member`.
    chatkit::Channel *conversationWithAdmin(chatkit::ChatClient &member, const QString &id) {
        const QString admin = m_page->channel()->client()->currentUserId();
        chatkit::Json members = chatkit::Json::array({member.currentUserId().toStdString(), admin.toStdString()});
        chatkit::Channel *channel = member.channel(QStringLiteral("messaging"), id,
                                                   chatkit::CustomData(chatkit::Json{{"members", members}}));
        QCoro::waitFor(channel->watch());
        return channel;
    }
    const chatkit::Message *newestOwn() const {
        const auto &list = m_page->channel()->state()->messages();
        for (int i = list.size() - 1; i >= 0; --i)
            if (list.at(i).userId() == m_page->channel()->client()->currentUserId())
                return &list.at(i);
        return nullptr;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        window()->resize(1000, 760);

        // Open the general channel in the home page's navigator, as the channel list does.
        HomePageState *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view.homePage()), 20000);
        m_home = home;
        QTRY_VERIFY(home->scope()->chatClient() && home->scope()->chatClient()->isConnected());
        chatkit::Channel *general = home->scope()->chatClient()->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        home->navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{general, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT((m_page = window()->findChild<ChannelPageState *>()) && m_page->messages(), 20000);
        QTRY_VERIFY(m_page->messages()->rowCount() > 10);
    }

    void showsThePageInBothThemes() {
        QVERIFY(item(QStringLiteral("Korvi General")));
        QVERIFY(item(QStringLiteral("Display mode")));
        QVERIFY(grabBoth(QStringLiteral("channel-page")));
    }

    void enterSendsAndShiftEnterBreaksTheLine() {
        QQuickItem *field = item(QStringLiteral("Message"));
        QVERIFY(field);
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window(), QStringLiteral("first line"));
        QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
        typeText(window(), QStringLiteral("second line"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(newestOwn() && newestOwn()->text() == QStringLiteral("first line\nsecond line"));
        QTRY_VERIFY(m_page->input()->text().isEmpty());
        QTRY_VERIFY(field->hasActiveFocus());  // the composer keeps the focus
    }

    void failedSendOffersRetry() {
        // The service fails the next send: the message stays in the list, marked failed
        // with a Retry control that sends it.
        // Every send fails until the faults are cleared: the outbox may try again by
        // itself, and the message must still be seen failed.
        QVERIFY(m_view.server.failChatCalls(QStringLiteral("/channels/messaging/general/message"), 1000, 500));
        QQuickItem *field = item(QStringLiteral("Message"));
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window(), QStringLiteral("sent once the service is back"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(newestOwn() && newestOwn()->status == chatkit::Message::Status::Failed);
        QCOMPARE(newestOwn()->text(), QStringLiteral("sent once the service is back"));
        QTRY_VERIFY(item(QStringLiteral("Retry")));
        QVERIFY(grabBoth(QStringLiteral("outbox-failed")));
        const QString id = newestOwn()->id;
        QCOMPARE(m_view.server.send("DELETE", QStringLiteral("/_test/chat/faults"), {}).status, 200);
        if (QQuickItem *retry = item(QStringLiteral("Retry")))  // unless the outbox got there first
            clickOn(window(), retry);
        QTRY_VERIFY(newestOwn() && newestOwn()->id == id && newestOwn()->status == chatkit::Message::Status::Sent);
        QTRY_VERIFY(!item(QStringLiteral("Retry")));
        // The failure's snack bar goes by itself; the next checks start without it.
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("injected failure")), 10000);
    }

    void modeButtonCycles() {
        QQuickItem *button = item(QStringLiteral("Display mode"));
        clickOn(window(), button);
        QCOMPARE(m_page->displayMode(), ChannelPageState::MessageDisplayMode::AdminOnly);
        QVERIFY(grabBoth(QStringLiteral("channel-page-admin-only")));
        clickOn(window(), button);
        QCOMPARE(m_page->displayMode(), ChannelPageState::MessageDisplayMode::Normal);
        clickOn(window(), button);
        QCOMPARE(m_page->displayMode(), ChannelPageState::MessageDisplayMode::AdminBolder);
    }

    void moderatorMenuAndConfirmation() {
        // The newest message of another member, shown at the bottom.
        QString other;
        for (int row = 0; row < m_page->messages()->rowCount() && other.isEmpty(); ++row) {
            const chatkit::Message *m = m_page->messages()->messageAt(row);
            if (m->userId() != m_page->channel()->client()->currentUserId() && m->user && m->user->role == QLatin1String("user"))
                other = m->id;
        }
        QVERIFY(!other.isEmpty());
        QQuickItem *list = item(QStringLiteral("Messages"));
        QVERIFY(list);
        QQuickItem *bubble = nullptr;
        const chatkit::Message *message = m_page->channel()->state()->findMessage(other);
        const int row = m_page->messages()->rowOf(other);
        const QString author = m_page->messages()->data(m_page->messages()->index(row), ChannelMessagesModel::AuthorLineRole).toString();
        QVERIFY2(author.contains(QLatin1Char('<')), "staff see the author's e-mail");
        emit m_page->keepInView(row);  // in the middle of the list, clear of the composer
        QTRY_VERIFY((bubble = item(author + QStringLiteral(": ") + message->text())));
        clickOn(window(), bubble, Qt::RightButton);
        QTRY_VERIFY(item(QStringLiteral("Ban User")));
        QVERIFY(item(QStringLiteral("Ban From Group")));
        QVERIFY(item(QStringLiteral("Shadow ban member")));
        QVERIFY(item(QStringLiteral("Message")));
        QVERIFY(grabBoth(QStringLiteral("moderator-menu")));

        // The watermark lies over the open menu.
        Watermark *watermark = window()->findChild<Watermark *>();
        QVERIFY(watermark);
        const auto sceneRect = [](QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())).toRect(); };
        const QRect inMenu = sceneRect(item(QStringLiteral("Reply"))).united(sceneRect(item(QStringLiteral("Ban User"))));
        const QImage with = window()->grabWindow().copy(inMenu);
        watermark->setVisible(false);
        QTRY_VERIFY2(window()->grabWindow().copy(inMenu) != with, "the watermark changes pixels inside the open menu");
        watermark->setVisible(true);

        clickOn(window(), item(QStringLiteral("Ban From Group")));
        QTRY_VERIFY(item(QStringLiteral("BAN")));
        QVERIFY(item(QStringLiteral("CANCEL")));
        QVERIFY(item(QStringLiteral("Ban member")));
        QVERIFY(grabBoth(QStringLiteral("ban-confirmation")));
        // A tap outside leaves it open; Escape closes it without banning.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::qWait(200);
        QVERIFY(item(QStringLiteral("BAN")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("BAN")));
        QTRY_COMPARE(m_page->runningActions(), 0);
        QVERIFY(!m_page->channel()->state()->member(message->userId())->banned);

        // The Menu key opens the menu of the message with the keyboard focus.
        QQuickItem *listView = list->findChild<QQuickItem *>();
        QVERIFY(listView);
        listView->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Menu);
        QTRY_VERIFY(item(QStringLiteral("Message actions")) || item(QStringLiteral("Reply")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("Reply")));
    }

    void searchWithKeys() {
        clickOn(window(), item(QStringLiteral("Message")));
        QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
        QQuickItem *search = item(QStringLiteral("Search"));
        QVERIFY(search);
        QTRY_VERIFY2(search->hasActiveFocus(),
                     qPrintable(window()->activeFocusItem() ? QString::fromLatin1(window()->activeFocusItem()->metaObject()->className()) +
                                                                  QLatin1Char(' ') + window()->activeFocusItem()->objectName()
                                                            : QStringLiteral("none")));
        typeText(window(), QStringLiteral("zzqqxx"));
        QTRY_VERIFY(m_page->isSearching());
        QTRY_VERIFY(item(QStringLiteral("No results...")) || m_page->searchResults()->isLoaded());
        QVERIFY(grabBoth(QStringLiteral("search-no-results")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!m_page->isSearching());
        QTRY_VERIFY(item(QStringLiteral("Message")));
    }

    void pastedImageAndTextInTheComposer() {
        QQuickItem *field = item(QStringLiteral("Message"));
        QVERIFY(field);
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        QGuiApplication::clipboard()->setImage(image);
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(m_page->input()->attachments().size(), 1);
        const QString title = m_page->input()->attachments().first().title;
        QVERIFY(title.endsWith(QLatin1String(".png")));
        QTRY_VERIFY(item(QStringLiteral("Remove ") + title));
        QVERIFY(grabBoth(QStringLiteral("composer-pasted-image")));
        clickOn(window(), item(QStringLiteral("Remove ") + title));
        QTRY_VERIFY(m_page->input()->attachments().isEmpty());
        QTRY_VERIFY(!item(QStringLiteral("Remove ") + title));

        // Text on the clipboard pastes as text.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
        clickOn(window(), field);
        QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(m_page->input()->text(), QStringLiteral("pasted words"));
        QVERIFY(m_page->input()->attachments().isEmpty());
        m_page->input()->setText({});
    }

    void opensWithUnreadMessages() {
        // bob greets the administrator in a new conversation, then writes thirty messages.
        auto bob = memberClient(QStringLiteral("bob"));
        chatkit::Channel *sent = conversationWithAdmin(*bob, QStringLiteral("unread-view"));
        const auto say = [&](const QString &text) {
            chatkit::Message message;
            message.setText(text);
            return QCoro::waitFor(sent->sendMessage(message)).id;
        };
        const QString hello = say(QStringLiteral("hello"));
        for (int i = 0; i < 30; ++i)
            say(QStringLiteral("unread number %1").arg(i + 1));
        chatkit::Channel *channel = m_page->channel()->client()->channel(QStringLiteral("messaging"), QStringLiteral("unread-view"));

        window()->requestActivate();
        m_home->navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        ChannelPageState *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (ChannelPageState *p : window()->findChildren<ChannelPageState *>())
                if (p->channel() && p->channel()->id() == QLatin1String("unread-view") && p->messages())
                    page = p;
            return page != nullptr;
        }(), 20000);
        // bob's messages are unread, the first well above the bottom or not loaded yet.
        // (How many the client counts depends on when it took the conversation up; the
        // exact counts are for the page's integration test.)
        QVERIFY2(page->unreadAtOpen() > 20, qPrintable(QString::number(page->unreadAtOpen())));
        QVERIFY(page->messages()->firstUnreadRow() >= 20 || page->messages()->firstUnreadBeforeLoaded());
        // The newest message shows in the focused window: the conversation is read.
        QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->channel()->state()->unreadCount(), 0, 10000);

        // The first of them is out of view: the jump takes the reader there.
        QTRY_VERIFY(item(QStringLiteral("Jump to first unread")));
        QVERIFY(!item(QStringLiteral("Unread messages")));
        QVERIFY(grabBoth(QStringLiteral("unread-jump")));
        QSignalSpy shown(page, &ChannelPageState::showRow);
        clickOn(window(), item(QStringLiteral("Jump to first unread")));
        QTRY_VERIFY2(item(QStringLiteral("Unread messages")),
                     qPrintable(QStringLiteral("row %1, jump shown %2, rows shown %3")
                                    .arg(page->messages()->firstUnreadRow())
                                    .arg(page->showJumpToUnread())
                                    .arg(shown.count())));
        QTRY_VERIFY(!item(QStringLiteral("Jump to first unread")));
        const QString marked = page->messages()->firstUnreadId();
        QVERIFY(marked == hello || marked.startsWith(bob->currentUserId()));
        QVERIFY(grabBoth(QStringLiteral("unread-separator")));
        // Back to the newest with the keyboard-reachable button.
        QTRY_VERIFY(item(QStringLiteral("Scroll to bottom")));
        clickOn(window(), item(QStringLiteral("Scroll to bottom")));
        QTRY_VERIFY(!item(QStringLiteral("Scroll to bottom")));
        m_home->navigator()->pop();
        QTRY_VERIFY(item(QStringLiteral("Korvi General")));
    }

    void picturesKeepTheSizeTheyAreShownAt() {
        // bob sends a 960 x 640 picture in a new conversation with the administrator.
        auto bob = memberClient(QStringLiteral("bob"));
        chatkit::Channel *sent = conversationWithAdmin(*bob, QStringLiteral("picture-view"));
        const QByteArray png = testing::pngImage(960, 640);
        const auto uploaded = QCoro::waitFor(sent->uploadFile({{}, QStringLiteral("lake.png"), png, png.size(),
                                                                QStringLiteral("image/png")},
                                                               QStringLiteral("image")));
        chatkit::Attachment picture;
        picture.type = QStringLiteral("image");
        picture.title = QStringLiteral("lake.png");
        picture.imageUrl = picture.thumbUrl = uploaded.file;
        picture.extraData.set("original_width", 960);
        picture.extraData.set("original_height", 640);
        chatkit::Message message;
        message.setText(QStringLiteral("the lake"));
        message.attachments = {picture};
        QCoro::waitFor(sent->sendMessage(message));

        chatkit::Channel *channel = m_page->channel()->client()->channel(QStringLiteral("messaging"), QStringLiteral("picture-view"));
        m_home->navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        QQuickItem *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = view::shownItemNamed(window(), QStringLiteral("Photo by "), view::NameMatch::Start)), 20000);
        QQuickItem *image = shown;
        for (QQuickItem *child : shown->findChildren<QQuickItem *>())
            if (child->inherits("QQuickImage"))
                image = child;
        QVERIFY(image->inherits("QQuickImage"));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 20000);
        // Once decoded, the picture keeps its place in the bubble for several frames: a
        // decoded size that fed back into the shown size doubled it at every load.
        for (int frame = 0; frame < 3; ++frame) {
            QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
            window()->update();
            QVERIFY(swapped.wait(5000));
        }
        const qreal ratio = window()->devicePixelRatio();
        // Its longer side 180, in its own proportions.
        QVERIFY2(qAbs(shown->width() - 180) < 1 && qAbs(shown->height() - 120) < 1,
                 qPrintable(QStringLiteral("shown at %1 x %2").arg(shown->width()).arg(shown->height())));
        const QSize decoded = image->property("sourceSize").toSize();
        QVERIFY2(decoded.width() <= 180 * ratio && decoded.height() <= 120 * ratio,
                 qPrintable(QStringLiteral("decoded at %1 x %2").arg(decoded.width()).arg(decoded.height())));
        QVERIFY(grabBoth(QStringLiteral("picture-message")));
        m_home->navigator()->pop();
        QTRY_VERIFY(item(QStringLiteral("Korvi General")));
    }

    void cleanupTestCase() { m_view.stopProgram(); }
};

QTEST_MAIN(ChannelPageViewTest)
#include "tst_channel_page_view.moc"
