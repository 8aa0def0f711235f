// Drives the real thread page and pinned messages screen as the demo administrator in the
// general channel: the thread opened from its replies control, reply by swipe and by key,
// a reply sent from the thread's composer, back; the pinned messages opened, one of them
// opened by the keyboard; and a channel without pins. Keeps pictures of the thread, the
// pinned list and its empty view in the light and dark themes (build/view-images/).

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "channel_page_state.h"
#include "conversation_routes.h"
#include "home_page_state.h"
#include "navigator.h"
#include "pinned_messages_state.h"
#include "thread_page_state.h"

#include "chat/korvi_chat_client.h"

#include "chatkit/client/chat_client.h"

#include <QAccessible>
#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

using view::clickOn;
using view::typeText;

// The private slots below run in the order they are declared and share state: the thread opened by
// opensFromTheRepliesControl stays on screen for the next two slots, m_parent carries the thread's
// parent id forward, and backReturnsToTheChannel leaves the channel page in front for the pinned
// tests.
class ThreadViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    // Guarded pointer, set once in initTestCase; channel(), sendsAReplyInTheThread and
    // pinnedMessagesOpenAtTheMessage all use it without a null check.
    QPointer<ChannelPageState> m_page;
    QPointer<HomePageState> m_home;
    // Id of the parent message sent in opensFromTheRepliesControl; sendsAReplyInTheThread checks
    // that the reply it sends is attached to this id.
    QString m_parent;

    QQuickWindow *window() const { return m_view.window(); }
    bool grabBoth(const QString &name) { return m_view.savePicturesInBothThemes(name); }
    QQuickItem *item(const QString &name) { return view::shownItemNamed(window(), name); }
    chatkit::Channel *channel() const { return m_page->channel(); }
    // Blocks until the send coroutine finishes and returns the id the message came back with; with
    // an empty parentId the message goes to the channel rather than into a thread.
    QString send(const QString &text, const QString &parentId = {}) {
        chatkit::Message m;
        m.setText(text);
        m.parentId = parentId;
        return QCoro::waitFor(channel()->sendMessage(m)).id;
    }
    // Returns the first ThreadPageState under the window whose messages model exists, or null when
    // no thread page has loaded one yet.
    ThreadPageState *shownThread() const {
        for (ThreadPageState *t : window()->findChildren<ThreadPageState *>())
            if (t->messages())
                return t;
        return nullptr;
    }
    Navigator *navigator() const { return m_home->navigator(); }
    // A shown message by the end of its announced name ("author: text").
    QQuickItem *shownItemEndingWith(const QString &text) const {
        return firstShown(window()->contentItem(), [&](QQuickItem *i) { return view::announcedName(i).endsWith(text); });
    }
    // Pre-order, depth-first search, so a matching parent wins over its children; a hidden item is
    // skipped together with everything under it.
    static QQuickItem *firstShown(QQuickItem *under, const std::function<bool(QQuickItem *)> &matches) {
        for (QQuickItem *child : under->childItems()) {
            if (!child->isVisible())
                continue;
            if (matches(child))
                return child;
            if (QQuickItem *found = firstShown(child, matches))
                return found;
        }
        return nullptr;
    }

private slots:
    // Each step waits for the previous one: server, admin sign-in, a home page within 20 s, a
    // connected chat client, and then the general channel page pushed and its message list
    // non-empty.
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        window()->resize(1000, 760);
        HomePageState *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view.homePage()), 20000);
        m_home = home;
        QTRY_VERIFY(home->scope()->chatClient() && home->scope()->chatClient()->isConnected());
        chatkit::Channel *general = home->scope()->chatClient()->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        home->navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{general, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT((m_page = window()->findChild<ChannelPageState *>()) && m_page->messages(), 20000);
        QTRY_VERIFY(m_page->messages()->rowCount() > 0);
    }

    void opensFromTheRepliesControl() {
        // One parent and two replies, so the replies control is looked up by the name "2 Thread
        // Replies".
        m_parent = send(QStringLiteral("Who brings the projector on Friday?"));
        send(QStringLiteral("I can bring mine."), m_parent);
        send(QStringLiteral("Great, thanks! Cables are in the cupboard."), m_parent);
        QQuickItem *replies = nullptr;
        QTRY_VERIFY((replies = item(QStringLiteral("2 Thread Replies"))));
        const int depth = navigator()->depth();
        // Waits for the control to stop moving so the click lands on it while the list is still
        // settling after the new messages.
        QVERIFY(view::waitUntilStill(replies));
        clickOn(window(), replies);
        // Comparing against the depth recorded before the click proves exactly one page was
        // pushed.
        QTRY_COMPARE(navigator()->depth(), depth + 1);
        QVERIFY(m_view.waitForPagesToSettle());
        ThreadPageState *thread = nullptr;
        QTRY_VERIFY((thread = shownThread()));
        QCOMPARE(thread->parentId(), m_parent);
        // Two rows for the two replies sent above; the parent message is not counted in the
        // thread's model.
        QTRY_COMPARE(thread->messages()->rowCount(), 2);
        QVERIFY(item(QStringLiteral("Thread Reply")));
        QVERIFY(item(QStringLiteral("Back")));
        QVERIFY(item(QStringLiteral("Replies")));
        // The composer waits: nothing takes the focus on open.
        QQuickItem *field = item(QStringLiteral("Message"));
        QVERIFY(field);
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(grabBoth(QStringLiteral("thread-page")));
    }

    void replyBySwipeAndByKey() {
        ThreadPageState *thread = shownThread();
        QVERIFY(thread);
        // Row 0 is the newest reply; sendsAReplyInTheThread relies on the same order when it reads
        // messageAt(0).
        const QString newest = thread->messages()->messageIdAt(0);
        const QString older = thread->messages()->messageIdAt(1);
        QQuickItem *bubble = shownItemEndingWith(QStringLiteral("I can bring mine."));
        QVERIFY2(bubble, qPrintable(view::describeTree(window())));
        view::dragBy(window(), bubble, 120);
        QTRY_VERIFY(thread->input()->quotedMessage().has_value());
        // Either reply's id is accepted as the quoted message.
        QVERIFY(thread->input()->quotedMessage()->id == older || thread->input()->quotedMessage()->id == newest);
        QQuickItem *field = item(QStringLiteral("Message"));
        QTRY_VERIFY(field->hasActiveFocus());
        thread->input()->clearQuotedMessage();

        // R on the message with the focus replies to it.
        QQuickItem *list = item(QStringLiteral("Replies"));
        // Takes the first QQuickItem child of the "Replies" control as its list view; focus has to
        // be in that list for the R key to reach a message.
        QQuickItem *listView = list ? list->findChild<QQuickItem *>() : nullptr;
        QVERIFY(listView);
        listView->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_R);
        QTRY_VERIFY(thread->input()->quotedMessage().has_value());
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(grabBoth(QStringLiteral("thread-quote")));
        thread->input()->clearQuotedMessage();
    }

    // Three rows expected: the two earlier replies plus the one typed here.
    void sendsAReplyInTheThread() {
        ThreadPageState *thread = shownThread();
        QQuickItem *field = item(QStringLiteral("Message"));
        clickOn(window(), field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(window(), QStringLiteral("see you there"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(thread->messages()->rowCount(), 3);
        const chatkit::Message *sent = thread->messages()->messageAt(0);
        QCOMPARE(sent->text(), QStringLiteral("see you there"));
        QCOMPARE(sent->parentId, m_parent);
        // It answers the thread only: the channel's list does not show it.
        QCOMPARE(m_page->messages()->rowOf(sent->id), -1);
    }

    void backReturnsToTheChannel() {
        const int depth = navigator()->depth();
        clickOn(window(), item(QStringLiteral("Back")));
        QTRY_COMPARE(navigator()->depth(), depth - 1);
        QVERIFY(m_view.waitForPagesToSettle());
        // "Display mode" belongs to the channel page, so finding it shows that page is back in
        // front.
        QTRY_VERIFY(item(QStringLiteral("Display mode")));
    }

    void pinnedMessagesOpenAtTheMessage() {
        const QString first = send(QStringLiteral("House rules: be kind."));
        const QString second = send(QStringLiteral("Meeting notes are in the files."));
        // The second message is pinned before the first.
        QCoro::waitFor(channel()->pinMessage(second));
        QCoro::waitFor(channel()->pinMessage(first));
        const int depth = navigator()->depth();
        m_page->openPinnedMessages();
        QTRY_COMPARE(navigator()->depth(), depth + 1);
        QVERIFY(m_view.waitForPagesToSettle());
        PinnedMessagesState *pinned = nullptr;
        QTRY_VERIFY((pinned = window()->findChild<PinnedMessagesState *>()) && pinned->results() &&
                    pinned->results()->isLoaded());
        // Only a lower bound is checked, not an exact count.
        QVERIFY(pinned->results()->rowCount() >= 2);
        QVERIFY(item(QStringLiteral("Pinned Messages")));
        QVERIFY(grabBoth(QStringLiteral("pinned-messages")));

        // The keyboard reaches the list and opens the first (oldest) pin.
        QQuickItem *list = view::findControl(window(), QAccessible::List, QStringLiteral("Pinned Messages"));
        QVERIFY(list);
        const chatkit::Message &oldest = pinned->results()->results().first().message;
        // The tile is matched by the first 20 characters of the oldest pin's text inside its
        // plainPreview property.
        QQuickItem *tile = firstShown(list, [&](QQuickItem *i) {
            return i->property("plainPreview").toString().contains(oldest.text().left(20));
        });
        QVERIFY2(tile, qPrintable(view::describeTree(window())));
        tile->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Return);
        // Two pages above the starting depth: the pinned list, then the channel page opened at the
        // chosen message.
        QTRY_COMPARE(navigator()->depth(), depth + 2);
        // The pushed page's arguments carry the message to open at, which must be the first
        // result.
        const ChannelPageArgs args = navigator()->current()->arguments().value<ChannelPageArgs>();
        QVERIFY(args.message);
        QCOMPARE(args.message->id, pinned->results()->results().first().message.id);
        QVERIFY(m_view.waitForPagesToSettle());
        // Pops the channel page and then the pinned list, returning to the original channel page.
        navigator()->pop();
        navigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void pinnedEmptyView() {
        chatkit::ChatClient *client = channel()->client();
        // The new channel has the signed-in user as its only member, so the pinned list can be
        // opened for it.
        chatkit::Json members = chatkit::Json::array({client->currentUserId().toStdString()});
        chatkit::Channel *empty = client->channel(QStringLiteral("messaging"), QStringLiteral("no-pins"),
                                                  chatkit::CustomData(chatkit::Json{{"members", members}, {"name", "No pins"}}));
        // Waits for the channel to be watched before its pinned list is opened.
        QCoro::waitFor(empty->watch());
        const int depth = navigator()->depth();
        // The route is pushed directly here; the earlier pinned test opened it through the channel
        // page instead.
        navigator()->push(conversation_routes::pinnedMessages(empty));
        QTRY_COMPARE(navigator()->depth(), depth + 1);
        QVERIFY(m_view.waitForPagesToSettle());
        QQuickItem *emptyView = nullptr;
        QTRY_VERIFY((emptyView = item(QStringLiteral("No pinned items"))));
        // The hint is compared as rich text, including the <br> and <b> markup.
        QCOMPARE(emptyView->property("hint").toString(),
                 QStringLiteral("Long-press an important message and<br>choose <b>Pin to conversation</b>"));
        QVERIFY(grabBoth(QStringLiteral("pinned-empty")));
        // Escape is not needed here: Back by keyboard is the header's button.
        clickOn(window(), item(QStringLiteral("Back")));
        // Going back from the pinned list returns to the depth recorded before the push, because
        // nothing else was pushed on top of it.
        QTRY_COMPARE(navigator()->depth(), depth);
    }
};

// QTEST_MAIN provides main() and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ThreadViewTest)
#include "tst_thread_view.moc"
