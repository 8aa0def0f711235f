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

#include <QGuiApplication>
#include <QQuickWindow>

using namespace chatkit;

namespace {

// Message ids remembered to notify once each; older ones are forgotten in one go.
constexpr int kRememberedIds = 2000;

bool isMessageEvent(const QString &type) {
    return type == QLatin1String("message.new") || type == QLatin1String("notification.message_new");
}

}  // namespace

MessageNotifications::MessageNotifications(QObject *parent) : ScreenState(parent) {
    m_clock.start();
}

MessageNotifications::~MessageNotifications() {
    // Signing out (the home page going) takes the member's notifications with it.
    if (platform::DesktopNotifier *n = notifier())
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            n->close(it.key());
}

void MessageNotifications::setNotifier(platform::DesktopNotifier *notifier) {
    m_notifier = notifier;
    if (scope())
        attached();
}

platform::DesktopNotifier *MessageNotifications::notifier() const {
    return m_notifier ? m_notifier.data() : platform::DesktopNotifier::current();
}

void MessageNotifications::attached() {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!client)
        return;
    connect(client, &ChatClient::eventReceived, this, &MessageNotifications::onEvent, Qt::UniqueConnection);
    if (Navigator *navigator = route() ? route()->navigator() : nullptr)
        connect(navigator, &Navigator::stackChanged, this, &MessageNotifications::followTop, Qt::UniqueConnection);
    disconnect(m_activated);
    if (platform::DesktopNotifier *n = notifier())
        m_activated = connect(n, &platform::DesktopNotifier::activated, this,
                              [this](const QString &key, const QString &token) { open(key, token); });
}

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
    if (cid.isEmpty() || !m_pending.contains(cid))
        return;
    // The conversation is on screen: its notification has nothing left to say.
    Pending pending = m_pending.take(cid);
    delete pending.timer;
    if (platform::DesktopNotifier *n = notifier())
        n->close(cid);
}

void MessageNotifications::onEvent(const Event &event) {
    if (!isMessageEvent(event.type) || !event.message || !event.hasChannel())
        return;
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    if (!client || !client->currentUser())
        return;
    const Message &message = *event.message;
    const QString cid = event.cid;
    Channel *channel = client->knownChannel(cid);
    ChannelState *state = channel && channel->isInitialized() ? channel->state() : nullptr;

    NotificationFacts facts;
    facts.authorId = message.user ? message.user->id : (event.user ? event.user->id : QString());
    facts.currentUserId = client->currentUserId();
    facts.muted = client->currentUser()->isChannelMuted(cid, nowTimestamp()) || (state && state->isMuted());
    // The service sends "notification.message_new" only to members of channels this
    // client does not watch; a watched channel knows its membership.
    facts.member = state ? state->isMember() : event.type == QLatin1String("notification.message_new");
    facts.openOnTop = openCid() == cid;
    facts.shownByFilter = defaultFilter(message, filterContextOf(channel));
    facts.alreadyNotified = m_notifiedIds.contains(message.id);
    if (notificationSkip(facts) != NotificationSkip::None)
        return;
    if (m_notifiedIds.size() >= kRememberedIds)
        m_notifiedIds.clear();
    m_notifiedIds.insert(message.id);
    queue(cid, event, channel);
}

void MessageNotifications::queue(const QString &cid, const Event &event, Channel *channel) {
    const Message &message = *event.message;
    Pending &pending = m_pending[cid];
    ++pending.count;
    const UserPtr author = message.user ? message.user : event.user;
    pending.author = author && !author->name.isEmpty() ? author->name : (author ? author->id : QString());
    pending.text = message.text();
    if (channel && channel->isInitialized())
        pending.channelName = channel->state()->name();
    else if (event.channel)
        pending.channelName = event.channel->name();
    const qint64 now = m_clock.elapsed();
    const qint64 wait = pending.lastShownMs < 0 ? 0 : pending.lastShownMs + kMinimumGapMs - now;
    if (wait <= 0) {
        showNow(cid);
        return;
    }
    if (!pending.timer) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this, [this, cid] { showNow(cid); });
    }
    if (!pending.timer->isActive())
        pending.timer->start(int(wait));
}

void MessageNotifications::showNow(const QString &cid) {
    auto it = m_pending.find(cid);
    platform::DesktopNotifier *n = notifier();
    if (it == m_pending.end() || !n)
        return;
    Pending &pending = *it;
    pending.lastShownMs = m_clock.elapsed();
    QStringList lines;
    if (!pending.channelName.isEmpty())
        lines << pending.channelName;
    if (pending.count > 1)
        lines << tr("%n new messages", nullptr, pending.count);
    else if (!pending.text.isEmpty())
        lines << pending.text;
    n->show({cid, pending.author, lines.join(QLatin1Char('\n')), {}});
}

void MessageNotifications::open(const QString &cid, const QString &activationToken) {
    KorviChatClient *client = scope() ? scope()->chatClient() : nullptr;
    const qsizetype colon = cid.indexOf(QLatin1Char(':'));
    if (!client || colon <= 0 || colon == cid.size() - 1)
        return;
    raiseWindow(activationToken);
    if (openCid() == cid)
        return;
    platform::runDetached([](QPointer<MessageNotifications> self, QPointer<KorviChatClient> client, QString cid)
                              -> QCoro::Task<> {
        QPointer<Channel> channel = client->knownChannel(cid);
        if (!channel) {
            const qsizetype colon = cid.indexOf(QLatin1Char(':'));
            channel = client->channel(cid.left(colon), cid.mid(colon + 1));
            co_await channel->watch();
        }
        Navigator *navigator = self && self->route() ? self->route()->navigator() : nullptr;
        if (!navigator || !channel)
            co_return;
        openChannelPage(*navigator, channel);
    }(this, client, cid));
}

void MessageNotifications::raiseWindow(const QString &activationToken) {
    // Under Wayland the compositor lets a window take the focus only with the token the
    // notification server handed over with the click.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(window) && window->isVisible()) {
            if (window->windowState() & Qt::WindowMinimized)
                window->showNormal();
            window->raise();
            window->requestActivate();
            return;
        }
    }
}
