// Reading a channel: where the unread messages began when the page opened, the jump to
// them, moving the loaded part of the history, and marking the channel read while its
// newest message is in view of a focused window.

#include "channel_page_state.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcChannelPage)

namespace {
// Pages loaded while looking for the first unread message of a channel never read.
constexpr int kUnreadSearchPage = 200;
// The `count`-th newest message of others among `messages` (oldest first): the first
// unread one; null when fewer are loaded.
const chatkit::Message *unreadCountedBack(const chatkit::MessageList &messages, const QString &me, int count) {
    for (int row = messages.size() - 1; row >= 0; --row) {
        const chatkit::Message &m = messages.at(row);
        if (m.userId() != me && m.type != QLatin1String("system") && --count == 0)
            return &m;
    }
    return nullptr;
}

}  // namespace

void ChannelPageState::beginReading() {
    chatkit::ChannelState *state = channelState();
    const QString me = currentUserId();
    std::optional<chatkit::Timestamp> readUpTo;
    QString edgeId;
    for (const chatkit::Read &read : state->reads()) {
        if (read.userId() != me || read.unreadMessages <= 0)
            continue;
        m_unreadAtOpen = read.unreadMessages;
        m_lastReadMessageId = read.lastReadMessageId;
        // The last read message's own time when it is known. Without it, the count: the
        // read time may be this device's clock, or the moment the channel was taken up.
        if (const chatkit::Message *last = m_lastReadMessageId.isEmpty() ? nullptr : state->findMessage(m_lastReadMessageId)) {
            readUpTo = last->createdAt;
            edgeId = last->id;
        } else if (const chatkit::Message *first = unreadCountedBack(state->messages(), me, m_unreadAtOpen)) {
            readUpTo = first->createdAt - 1;
            edgeId = first->id;
        } else if (!state->messages().isEmpty())
            // More unread than loaded: they begin before the loaded messages.
            readUpTo = std::min(read.lastRead, state->messages().at(0).createdAt - 1);
        else
            readUpTo = read.lastRead;
    }
    m_messages->setUnreadBoundary(readUpTo, me, edgeId);
    m_markReadDelay.setSingleShot(true);
    m_markReadDelay.setInterval(kMarkReadDelayMs);
    connect(&m_markReadDelay, &QTimer::timeout, this, [this] {
        if (shouldMarkRead() && !m_markingRead)
            chatkit::runDetached(markReadNow(), QStringLiteral("mark read"));
    });
    connect(m_messages, &ChannelMessagesModel::firstUnreadChanged, this, &ChannelPageState::refreshJumpToUnread);
    m_connections << connect(state, &chatkit::ChannelState::readsChanged, this, &ChannelPageState::considerMarkRead);
    m_connections << connect(state, &chatkit::ChannelState::messageWindowChanged, this, [this] {
        emit messageWindowChanged();
        considerMarkRead();
    });
    refreshJumpToUnread();
}

// --- the first unread message ---

void ChannelPageState::setVisibleRows(int newestRow, int oldestRow) {
    m_visibleNewest = newestRow;
    m_visibleOldest = oldestRow;
    refreshJumpToUnread();
}

void ChannelPageState::refreshJumpToUnread() {
    bool show = false;
    if (m_messages && m_unreadAtOpen > 0 && !m_unreadReached) {
        const int row = m_messages->firstUnreadRow();
        if (row >= 0 && m_visibleNewest >= 0 && row >= m_visibleNewest && row <= m_visibleOldest)
            m_unreadReached = true;  // seen once: the control has done its work
        else
            show = row >= 0 || m_messages->firstUnreadBeforeLoaded();
    }
    if (show == m_showJumpToUnread)
        return;
    m_showJumpToUnread = show;
    emit showJumpToUnreadChanged();
}

void ChannelPageState::jumpToFirstUnread() {
    if (!m_messages || !m_channel)
        return;
    const int row = m_messages->firstUnreadRow();
    if (row >= 0)
        emit showRow(row);
    else if (m_messages->firstUnreadBeforeLoaded() && !m_loadingWindow)
        chatkit::runDetached(loadFirstUnread(), QStringLiteral("first unread"));
}

QCoro::Task<> ChannelPageState::loadFirstUnread() {
    QPointer<ChannelPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    m_loadingWindow = true;
    try {
        // The last read message and what follows it replace the loaded messages.
        if (!m_lastReadMessageId.isEmpty()) {
            co_await channel->loadMessagesAround(m_lastReadMessageId);
            const chatkit::Message *last = self && channel && channel->state()
                                               ? channel->state()->findMessage(m_lastReadMessageId)
                                               : nullptr;
            if (last)
                m_messages->setUnreadBoundary(last->createdAt, currentUserId(), last->id);
        } else {
            // No last read message: older pages until as many messages as are unread are
            // loaded; the first unread one is then known by counting.
            const QString me = currentUserId();
            const chatkit::Message *first = nullptr;
            while (self && channel && channel->state() &&
                   !(first = unreadCountedBack(channel->state()->messages(), me, m_unreadAtOpen)) &&
                   channel->state()->hasOlderMessages()) {
                if (co_await channel->loadOlderMessages(kUnreadSearchPage) == 0)
                    break;
            }
            if (self && first)
                m_messages->setUnreadBoundary(first->createdAt - 1, me, first->id);
        }
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
    if (!self)
        co_return;
    m_loadingWindow = false;
    const int row = m_messages->firstUnreadRow();
    if (row >= 0)
        emit showRow(row);
}

// --- the loaded part of the history ---

bool ChannelPageState::hasNewerMessages() const {
    const chatkit::ChannelState *state = channelState();
    return state && state->hasNewerMessages();
}

void ChannelPageState::loadNewer() {
    if (!hasNewerMessages() || m_loadingWindow)
        return;
    m_loadingWindow = true;
    chatkit::runDetached(
        [](QPointer<ChannelPageState> self, QPointer<chatkit::Channel> channel) -> QCoro::Task<> {
            try {
                if (channel)
                    co_await channel->loadNewerMessages();
            } catch (const chatkit::ChatError &error) {
                qCWarning(lcChannelPage) << "newer messages could not be loaded:" << error.message();
            }
            if (self)
                self->m_loadingWindow = false;
        }(this, m_channel),
        QStringLiteral("newer messages"));
}

void ChannelPageState::showNewest() {
    if (!m_channel)
        return;
    if (hasNewerMessages())
        chatkit::runDetached(loadNewest(), QStringLiteral("newest messages"));
    else
        emit showRow(0);
}

QCoro::Task<> ChannelPageState::loadNewest() {
    QPointer<ChannelPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    try {
        co_await channel->loadLatestMessages();
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
        co_return;
    }
    if (self)
        emit showRow(0);
}

// --- marking read ---

void ChannelPageState::setBottomVisible(bool visible) {
    if (visible == m_bottomVisible)
        return;
    m_bottomVisible = visible;
    considerMarkRead();
}

void ChannelPageState::setWindowActive(bool active) {
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    emit windowActiveChanged();
    considerMarkRead();
}

bool ChannelPageState::shouldMarkRead() const {
    const chatkit::ChannelState *state = channelState();
    // Only the channel's newest message counts: a bottom row of an older part of the
    // history is not the end of the channel.
    return state && m_bottomVisible && m_windowActive && !state->hasNewerMessages() && state->unreadCount() > 0;
}

void ChannelPageState::considerMarkRead() {
    if (!shouldMarkRead()) {
        m_markReadDelay.stop();
        return;
    }
    if (!m_markingRead && !m_markReadDelay.isActive())
        m_markReadDelay.start();
}

QCoro::Task<> ChannelPageState::markReadNow() {
    QPointer<ChannelPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    m_markingRead = true;
    try {
        // The kit counts the channel read at once; messages arriving meanwhile count anew.
        co_await channel->markRead();
    } catch (const chatkit::ChatError &error) {
        qCWarning(lcChannelPage) << "the channel could not be marked read:" << error.message();
    }
    if (!self)
        co_return;
    m_markingRead = false;
    considerMarkRead();
}

// --- files ---

bool ChannelPageState::acceptsFiles() const {
    return composerCase() == ComposerCase::Composer;
}

QStringList ChannelPageState::addFiles(const QStringList &pathsOrUrls, const QString &type) {
    if (!acceptsFiles())
        return {};
    return m_input->addFiles(pathsOrUrls, type);
}
