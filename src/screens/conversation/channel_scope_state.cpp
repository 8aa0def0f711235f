/*
 * Drives a channel page's loading state. attached() reads the route's ChannelPageArgs and starts
 * load(), which watches the channel (around the opened message when one is given) unless loaded()
 * finds it already usable. Every status change goes through setStatus, which on Ready fixes the
 * thread parent once, logs failures and emits statusChanged only on a real change; whenReady and
 * retry depend on that status.
 */
#include "channel_scope_state.h"

#include "conversation_routes.h"

#include "chatkit/core/error.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChannelScope, "korvi.channel.scope")

void ChannelScopeState::attached() {
    // Without a route m_args is left as it was, and load() then fails with "No channel" unless it
    // already holds one.
    if (route())
        m_args = route()->arguments().value<ChannelPageArgs>();
    emit routeChanged();
    load();
}

void ChannelScopeState::whenReady(QObject *context, std::function<void()> begin) {
    if (m_status == Status::Ready) {
        begin();
        return;
    }
    // Shared with the lambda so the lambda can disconnect itself; as the receiver, `context` ends
    // the connection when it is destroyed.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &ChannelScopeState::statusChanged, context, [this, connection, begin = std::move(begin)] {
        if (m_status != Status::Ready)
            return;
        const std::function<void()> run = begin;  // the connection owns `begin`
        // Disconnecting before `run` means a Ready emitted from inside `run` cannot call `begin` a
        // second time.
        disconnect(*connection);
        run();
    });
}

void ChannelScopeState::retry() {
    if (m_status == Status::Failed)
        load();
}

bool ChannelScopeState::loaded() const {
    chatkit::ChannelState *state = m_args.channel ? m_args.channel->state() : nullptr;
    if (!state || !state->isWatched())
        return false;
    // The opened message must be found by both id and creation time.
    return !m_args.message || state->findMessage(m_args.message->id, m_args.message->createdAt);
}

QCoro::Task<> ChannelScopeState::load() {
    if (!m_args.channel) {
        setStatus(Status::Failed, QStringLiteral("No channel"));
        co_return;
    }
    if (loaded()) {
        setStatus(Status::Ready);
        co_return;
    }
    setStatus(Status::Loading);
    // Both guards outlive the co_await: the scope or the channel may be destroyed while watch() is
    // pending.
    QPointer<ChannelScopeState> self(this);
    QPointer<chatkit::Channel> channel = m_args.channel;
    chatkit::ChannelQueryOptions options;
    if (m_args.message)
        options.messages.idAround = m_args.message->id;
    try {
        co_await channel->watch(options);
    } catch (const chatkit::ChatError &error) {
        if (self)
            setStatus(Status::Failed, error.message());
        co_return;
    }
    if (!self)
        co_return;
    if (!channel) {
        // The channel object vanished during the watch; this is reported like a missing channel.
        setStatus(Status::Failed, QStringLiteral("No channel"));
        co_return;
    }
    setStatus(Status::Ready);
}

void ChannelScopeState::decidePage() {
    // Runs once: the flag is set before any lookup, so a later Ready never changes the page even
    // when no thread was chosen.
    if (m_pageDecided || !m_args.message || !m_args.channel || !m_args.channel->state())
        return;
    m_pageDecided = true;
    const chatkit::ChannelState *state = m_args.channel->state();
    if (route() && route()->properties().value(QLatin1String(conversation_routes::kOpensThread)).toBool()) {
        const chatkit::Message *known = state->findMessage(m_args.message->id, m_args.message->createdAt);
        m_threadParent = known ? *known : *m_args.message;
    } else if (m_args.message->isThreadReply()) {
        if (const chatkit::Message *parent = state->messages().find(m_args.message->parentId))
            m_threadParent = *parent;
    }
}

void ChannelScopeState::setStatus(Status status, QString error) {
    // This runs before the comparison below, so it also happens on a repeated Ready.
    if (status == Status::Ready)
        decidePage();
    if (status == Status::Failed)
        qCWarning(lcChannelScope) << "channel could not be loaded:" << error;
    if (m_status == status && m_errorText == error)
        return;
    m_status = status;
    m_errorText = std::move(error);
    emit statusChanged();
}
