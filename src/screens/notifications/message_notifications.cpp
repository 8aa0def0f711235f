/*
 * Turns the chat client's new-message events into desktop notifications, one per conversation, and
 * keeps the tray's unread count current. attached() wires the client's events and unread counts,
 * the navigator's stack changes and the notifier's activations. onEvent() gathers facts for
 * notificationSkip(), then queue() folds the message into the conversation's Pending entry in
 * m_pending, keyed by cid. Entries are shown no closer than kMinimumGapMs apart, measured on
 * m_clock, and may first wait for the author's picture. followTop() and the destructor close
 * notifications, and open() answers a click. m_notifiedIds keeps a message from being announced
 * twice.
 */
#include "message_notifications.h"

#include "channel_navigation.h"
#include "channel_page_args.h"
#include "message_filters.h"
#include "navigator.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

#include "desktop_notifier.h"
#include "error_reporter.h"
#include "image_cache.h"
#include "image_provider.h"
#include "preferences.h"
#include "tray_icon.h"
#include "window_raise.h"

#include <QQmlEngine>

using namespace chatkit;

namespace {

// Message ids remembered to notify once each; older ones are forgotten in one go.
constexpr int kRememberedIds = 2000;
// The size the author's picture is fetched at (notification servers draw it small).
constexpr QSize kPictureSize(96, 96);

// Both event types carry a new message; the second is the one a member gets for channels this
// client does not watch.
bool isMessageEvent(const QString &type) {
    return type == QLatin1String("message.new") || type == QLatin1String("notification.message_new");
}

}  // namespace

MessageNotifications::MessageNotifications(QObject *parent) : ScreenState(parent) {
    // lastShownMs values are read from this clock, so all rate limiting is measured from
    // construction.
    m_clock.start();
}

MessageNotifications::~MessageNotifications() {
    // Signing out (the home page going) takes the member's notifications and count with it.
    if (platform::TrayIcon *t = tray())
        t->setUnreadCount(0);
    // The notification key is the cid, the same key passed to show(), so each conversation still
    // pending is closed here.
    if (platform::DesktopNotifier *n = notifier())
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            n->close(it.key());
}

// Reruns attached() when a scope is already known so the activation handler moves to the new
// notifier; attachOnce() would not call it a second time.
void MessageNotifications::setNotifier(platform::DesktopNotifier *notifier) {
    m_notifier = notifier;
    if (scope())
        attached();
}

platform::DesktopNotifier *MessageNotifications::notifier() const {
    // Falls back to the program's notifier when none was injected or the injected one has been
    // destroyed, since the QPointer is then null.
    return m_notifier ? m_notifier.data() : platform::DesktopNotifier::current();
}

void MessageNotifications::setImageCache(platform::ImageCache *cache) {
    m_imageCache = cache;
}

void MessageNotifications::setTray(platform::TrayIcon *tray) {
    m_tray = tray;
    showUnreadCount();
}

platform::TrayIcon *MessageNotifications::tray() const {
    return m_tray ? m_tray.data() : platform::TrayIcon::current();
}

platform::ImageCache *MessageNotifications::imageCache() const {
    // Without an injected cache, the cache registered for the QML engine this object belongs to is
    // used.
    return m_imageCache ? m_imageCache.data() : platform::ImageProvider::cacheOf(qmlEngine(this));
}

void MessageNotifications::attached() {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!client)
        return;
    // Qt::UniqueConnection keeps repeated attached() calls from setNotifier() from doubling these
    // connections.
    connect(client, &ChatClient::eventReceived, this, &MessageNotifications::onEvent, Qt::UniqueConnection);
    connect(client, &ChatClient::unreadCountsChanged, this, &MessageNotifications::showUnreadCount,
            Qt::UniqueConnection);
    showUnreadCount();
    if (Navigator *navigator = route() ? route()->navigator() : nullptr)
        connect(navigator, &Navigator::stackChanged, this, &MessageNotifications::followTop, Qt::UniqueConnection);
    // A lambda connection cannot use Qt::UniqueConnection, so the previous activation connection
    // is dropped by handle before a new one is made.
    disconnect(m_activated);
    if (platform::DesktopNotifier *n = notifier())
        m_activated = connect(n, &platform::DesktopNotifier::activated, this,
                              [this](const QString &key, const QString &token) { open(key, token); });
}

void MessageNotifications::showUnreadCount() {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    // Both a tray and a client are needed; without either, the count shown stays as it was.
    if (platform::TrayIcon *t = tray(); t && client)
        t->setUnreadCount(client->totalUnreadCount());
}

// Gives the cid of the channel page on top of the navigator, or an empty string when the top page
// is anything else.
QString MessageNotifications::openCid() const {
    Navigator *navigator = route() ? route()->navigator() : nullptr;
    PageRoute *top = navigator ? navigator->current() : nullptr;
    if (!top || top->name() != QLatin1String("/channel_page"))
        return {};
    const ChannelPageArgs args = top->arguments().value<ChannelPageArgs>();
    return args.channel ? args.channel->cid() : QString();
}

void MessageNotifications::followTop() {
    const QString cid = openCid();
    // This runs on every stack change, so most calls find nothing pending for the top
    // conversation.
    if (cid.isEmpty() || !m_pending.contains(cid))
        return;
    // The conversation is on screen: its notification has nothing left to say.
    Pending pending = m_pending.take(cid);
    // Deleting the timer cancels a delayed show that was still waiting; deleting a null timer does
    // nothing.
    delete pending.timer;
    if (platform::DesktopNotifier *n = notifier())
        n->close(cid);
}

// Checks run from cheapest to dearest, and the message id is remembered only after every skip
// reason has been ruled out.
void MessageNotifications::onEvent(const Event &event) {
    if (!isMessageEvent(event.type) || !event.message || !event.hasChannel())
        return;
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!client || !client->currentUser())
        return;
    if (platform::Preferences *prefs = scope()->preferences(); prefs && !prefs->desktopNotifications())
        return;
    const Message &message = *event.message;
    const QString cid = event.cid;
    Channel *channel = client->knownChannel(cid);
    ChannelState *state = channel && channel->isInitialized() ? channel->state() : nullptr;

    NotificationFacts facts;
    // The author is the message's user, else the event's user; when neither is present the empty
    // id makes notificationSkip() treat the message as one's own.
    facts.authorId = message.user ? message.user->id : (event.user ? event.user->id : QString());
    facts.currentUserId = client->currentUserId();
    // Muted either by the user's per-channel mute at this moment or by the channel state's own
    // mute flag.
    facts.muted = client->currentUser()->isChannelMuted(cid, nowTimestamp()) || (state && state->isMuted());
    // The service sends "notification.message_new" only to members of channels this
    // client does not watch; a watched channel knows its membership.
    facts.member = state ? state->isMember() : event.type == QLatin1String("notification.message_new");
    facts.openOnTop = openCid() == cid;
    facts.shownByFilter = defaultFilter(message, filterContextOf(channel));
    facts.alreadyNotified = m_notifiedIds.contains(message.id);
    if (notificationSkip(facts) != NotificationSkip::None)
        return;
    // With 2000 ids stored, the next message that passes clears the set and is stored alone,
    // leaving a size of 1.
    if (m_notifiedIds.size() >= kRememberedIds)
        m_notifiedIds.clear();
    m_notifiedIds.insert(message.id);
    queue(cid, event, channel);
}

void MessageNotifications::queue(const QString &cid, const Event &event, Channel *channel) {
    const Message &message = *event.message;
    // The entry is created on the first message of a conversation and keeps its count and
    // last-shown time until followTop() removes it.
    Pending &pending = m_pending[cid];
    ++pending.count;
    const UserPtr author = message.user ? message.user : event.user;
    // Each new message overwrites author, picture, text and channel name, so the notification
    // describes the latest one; a nameless author shows as their id.
    pending.author = author && !author->name.isEmpty() ? author->name : (author ? author->id : QString());
    pending.authorImage = author ? author->image : QString();
    pending.text = message.text();
    if (channel && channel->isInitialized())
        pending.channelName = channel->state()->name();
    else if (event.channel)
        pending.channelName = event.channel->name();
    const qint64 now = m_clock.elapsed();
    // A first notification (lastShownMs of -1) shows at once; one shown at 5000 ms with now at
    // 5300 ms waits 5000 + 1000 - 5300 = 700 ms.
    const qint64 wait = pending.lastShownMs < 0 ? 0 : pending.lastShownMs + kMinimumGapMs - now;
    if (wait <= 0) {
        showNow(cid);
        return;
    }
    // The timer is made once per conversation, owned by this object, and reused for later bursts.
    if (!pending.timer) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this, [this, cid] { showNow(cid); });
    }
    // A running timer is not restarted, so messages arriving during the wait all go out together
    // in one show when it fires.
    if (!pending.timer->isActive())
        pending.timer->start(int(wait));
}

void MessageNotifications::showNow(const QString &cid) {
    auto it = m_pending.find(cid);
    platform::DesktopNotifier *n = notifier();
    // The entry may already be gone when a delayed show fires, because the conversation was opened
    // in between.
    if (it == m_pending.end() || !n)
        return;
    Pending &pending = *it;
    if (waitForPicture(cid, pending))
        return;
    // The show time is taken here, after any wait for the picture, so the gap counts from the
    // moment it was actually displayed.
    pending.lastShownMs = m_clock.elapsed();
    QStringList lines;
    if (!pending.channelName.isEmpty())
        lines << pending.channelName;
    // count covers every message queued since the entry was made, so after two messages the body
    // reads "2 new messages" in place of the text.
    if (pending.count > 1)
        lines << tr("%n new messages", nullptr, pending.count);
    else if (!pending.text.isEmpty())
        lines << pending.text;
    platform::ImageCache *cache = imageCache();
    // The picture is passed only when the cache already holds a file for it, which may be right
    // after waitForPicture() completed or never.
    const QString picture = cache && !pending.authorImage.isEmpty() ? cache->cachedFile(QUrl(pending.authorImage)) : QString();
    n->show({cid, pending.author, lines.join(QLatin1Char('\n')), picture});
}

bool MessageNotifications::waitForPicture(const QString &cid, Pending &pending) {
    platform::ImageCache *cache = imageCache();
    const QUrl url(pending.authorImage);
    // pictureAsked makes each picture be waited for at most once, so the second showNow() call
    // after the wait goes ahead even if the fetch failed.
    if (!cache || pending.authorImage.isEmpty() || pending.pictureAsked == pending.authorImage ||
        !cache->cachedFile(url).isEmpty() || !url.isValid())
        return false;
    pending.pictureAsked = pending.authorImage;
    // The load lives until the picture is there or the wait is over, whichever comes
    // first; deleting it stops a fetch still running.
    auto *load = cache->load(url, kPictureSize).release();
    load->setParent(this);
    // Both the finished signal and the timeout call done, and the "done" property lets only the
    // first of them show the notification.
    auto done = [this, cid, load] {
        if (load->property("done").toBool())
            return;
        load->setProperty("done", true);
        load->deleteLater();
        showNow(cid);
    };
    connect(load, &platform::ImageLoad::finished, this, done);
    // The timer's context is the load, so once the load is deleted the timeout is dropped.
    QTimer::singleShot(kPictureWaitMs, load, done);
    return true;
}

// The cid must read "type:id" with both parts non-empty; "messaging:abc" splits at 9 into
// "messaging" and "abc", while ":abc" or "messaging:" is ignored.
void MessageNotifications::open(const QString &cid, const QString &activationToken) {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    const qsizetype colon = cid.indexOf(QLatin1Char(':'));
    if (!client || colon <= 0 || colon == cid.size() - 1)
        return;
    platform::raiseProgramWindow(activationToken);
    // When the conversation is already on top, raising the window is all a click does.
    if (openCid() == cid)
        return;
    // The coroutine gets QPointers so it can find out after watch() whether this object or the
    // client has gone.
    platform::runDetached([](QPointer<MessageNotifications> self, QPointer<KorviChatClient> client, QString cid)
                              -> QCoro::Task<> {
        QPointer<Channel> channel = client->knownChannel(cid);
        if (!channel) {
            const qsizetype colon = cid.indexOf(QLatin1Char(':'));
            channel = client->channel(cid.left(colon), cid.mid(colon + 1));
            // A channel the client does not know is created from the two halves of the cid and
            // watched before the page is pushed.
            co_await channel->watch();
        }
        Navigator *navigator = self && self->route() ? self->route()->navigator() : nullptr;
        if (!navigator || !channel)
            co_return;
        openChannelPage(*navigator, channel);
    }(this, client, cid));
}
