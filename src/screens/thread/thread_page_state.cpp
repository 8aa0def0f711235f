/*
 * Drives the thread view of one channel message: its replies, composer, mentions and context menu.
 * setChannelScope() waits for the scope to be ready, then begin() copies the thread parent, reads
 * the member's rights, points the input controller at the thread and builds the filtered reply
 * list. Connections made in begin() are stored in m_connections and dropped in the destructor.
 * Replies load page by page through loadReplies(); sends, joins, keystrokes, retries and reactions
 * run as detached coroutines that hold QPointers and report failures through showFailure().
 */
#include "thread_page_state.h"

#include "mentions.h"

#include "dialogs/dialogs.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThreadPage, "korvi.thread.page")

namespace {
const QString kDeleteAnyMessage = QStringLiteral("delete-any-message");
constexpr int kMentionLimit = 10;
}  // namespace

ThreadPageState::ThreadPageState(QObject *parent)
    : QObject(parent), m_input(new chatkit::MessageInputController(this)) {
    // Every refused attachment is reported in one snack bar, one reason per line.
    connect(m_input, &chatkit::MessageInputController::attachmentsRefused, this,
            [this](const QStringList &refusals) { showFailure(refusals.join(QLatin1Char('\n'))); });
    // The hook holds only a QPointer; once the page is gone the message is sent unchanged.
    m_input->setSendHook([self = QPointer<ThreadPageState>(this)](chatkit::Message message) -> QCoro::Task<chatkit::Message> {
        if (!self)
            co_return message;
        co_return ChannelPageState::sentUnderSessionPermission(std::move(message), self->m_channel);
    });
}

ThreadPageState::~ThreadPageState() {
    for (const auto &c : m_connections)
        disconnect(c);
}

void ThreadPageState::setChannelScope(ChannelScopeState *scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    // begin() is deferred until the scope reports it is ready.
    if (scope)
        scope->whenReady(this, [this] { begin(); });
}

void ThreadPageState::begin() {
    // Without a thread parent, or a channel with state, nothing is set up and the page stays
    // empty.
    if (!m_scope->threadParent())
        return;
    m_channel = m_scope->channel();
    chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (!state)
        return;
    // A copy of the parent is kept so parent() has something to return when the state no longer
    // holds the message.
    m_parent = *m_scope->threadParent();
    m_canDeleteAnyMessage = state->hasCapability(kDeleteAnyMessage);
    // An unknown ban state counts as not banned.
    m_banned = ChannelPageState::bannedIn(m_channel).value_or(false);
    m_input->setParentId(m_parent.id);
    m_input->setDraftTarget(client(), m_channel->cid());
    auto *list = new chatkit::MessageListModel(state, m_parent.id);
    // The filter reads m_canDeleteAnyMessage, so the list is refiltered whenever that right
    // changes.
    list->setFilter([this](const chatkit::Message &m) { return accepts(m); });
    m_messages = new ChannelMessagesModel(list, this);

    const auto permissionsChanged = [this] {
        chatkit::ChannelState *s = m_channel ? m_channel->state() : nullptr;
        const bool could = m_canDeleteAnyMessage;
        m_canDeleteAnyMessage = s && s->hasCapability(kDeleteAnyMessage);
        // A lifted ban: the service says again what the user may do here.
        const bool banned = ChannelPageState::bannedIn(m_channel).value_or(false);
        // The capabilities are queried again only when a ban goes from set to lifted, not on every
        // update.
        if (m_banned && !banned)
            chatkit::runDetached(ChannelPageState::requeryCapabilities(m_channel), QStringLiteral("capabilities"));
        m_banned = banned;
        if (could != m_canDeleteAnyMessage)
            m_messages->source()->refilter();
        refreshDecoration();
        emit composerChanged();
    };
    m_connections << connect(state, &chatkit::ChannelState::ownCapabilitiesChanged, this, permissionsChanged);
    m_connections << connect(state, &chatkit::ChannelState::membershipChanged, this, permissionsChanged);
    m_connections << connect(state, &chatkit::ChannelState::membersChanged, this, permissionsChanged);
    m_connections << connect(state, &chatkit::ChannelState::extraDataChanged, this, &ThreadPageState::composerChanged);
    // The parent may be edited or deleted while the thread is open.
    const auto parentMayHaveChanged = [this] {
        emit parentChanged();
        emit composerChanged();
    };
    m_connections << connect(state, &chatkit::ChannelState::messagesChanged, this, parentMayHaveChanged);
    m_connections << connect(state, &chatkit::ChannelState::messageUpdated, this, parentMayHaveChanged);
    // A change of signed-in user reruns the same checks, since the rights and the filter's user id
    // depend on it.
    m_connections << connect(client(), &chatkit::ChatClient::currentUserChanged, this, permissionsChanged);

    refreshDecoration();
    emit channelScopeChanged();
    emit parentChanged();
    emit composerChanged();
    // An empty id asks for the newest page of replies.
    chatkit::runDetached(loadReplies({}), QStringLiteral("thread replies"));
}

Dialogs *ThreadPageState::dialogs() const {
    return m_scope && m_scope->scope() ? m_scope->scope()->dialogs() : nullptr;
}

QString ThreadPageState::currentUserId() const {
    return client() ? client()->currentUserId() : QString();
}

const chatkit::Message &ThreadPageState::parent() const {
    const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    // The live message is looked up by id and creation time; the returned reference is either the
    // state's message or the stored copy.
    const chatkit::Message *known = state ? state->findMessage(m_parent.id, m_parent.createdAt) : nullptr;
    return known ? *known : m_parent;
}

QString ThreadPageState::parentAuthor() const {
    const chatkit::Message &p = parent();
    // Shows the author's display name, or the bare user id when the message carries no user.
    return p.user ? p.user->displayName() : p.userId();
}

bool ThreadPageState::accepts(const chatkit::Message &message) const {
    // Uses the same filter context as the decoration, so list and decoration agree on what is
    // shown.
    return defaultFilter(message, {currentUserId(), m_canDeleteAnyMessage});
}

void ThreadPageState::refreshDecoration() {
    if (!m_messages)
        return;
    MessageDecoration d;
    d.mayModerate = ChannelPageState::mayModerateIn(m_channel);
    d.showsEmail = ChannelPageState::isSiteAdmin(client());
    // A reply the conversation was opened at is briefly highlighted.
    if (m_scope && m_scope->initialMessageId() != m_parent.id)
        d.openedMessageId = m_scope->initialMessageId();
    d.filter = {currentUserId(), m_canDeleteAnyMessage};
    if (const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr)
        for (const chatkit::Member &member : state->members())
            if (!member.id().isEmpty())
                d.members.insert(member.id(), member);
    m_messages->setDecoration(std::move(d));
}

// --- replies ---

void ThreadPageState::loadOlder() {
    if (!m_channel || m_loading || !m_hasOlder)
        return;
    const chatkit::ChannelState *state = m_channel->state();
    const chatkit::MessageList *replies = state ? state->thread(m_parent.id) : nullptr;
    if (!replies || replies->isEmpty())
        return;
    // The first entry of the thread's reply list is passed as the cursor for the page before it.
    chatkit::runDetached(loadReplies(replies->at(0).id), QStringLiteral("older replies"));
}

QCoro::Task<> ThreadPageState::loadReplies(QString olderThan) {
    QPointer<ThreadPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    // m_loading is set before the await, so loadOlder() calls made during the fetch are ignored.
    m_loading = true;
    emit loadingRepliesChanged();
    int count = 0;
    try {
        count = static_cast<int>((co_await channel->getReplies(m_parent.id, kRepliesPageSize, olderThan)).size());
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
    // After the await this object may be gone, and its members must not be touched.
    if (!self)
        co_return;
    // A full page means more may exist; a short page, or a failure (count stays 0), turns
    // m_hasOlder off and stops further paging.
    m_hasOlder = count >= kRepliesPageSize;
    m_loading = false;
    emit loadingRepliesChanged();
}

// --- composer ---

void ThreadPageState::send() {
    if (m_channel && showsComposer())
        chatkit::runDetached(sendNow(), QStringLiteral("thread send"));
}

QCoro::Task<> ThreadPageState::sendNow() {
    QPointer<ThreadPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    // The parent id is captured before the awaits, so stopTyping() targets the thread the message
    // was sent to.
    const QString parentId = m_parent.id;
    try {
        if (!m_input->canSend())
            co_return;
        if (!m_mentioned.isEmpty())
            m_input->setMentionedUsers(m_mentioned);
        // Chosen mentions are handed to the controller and cleared before sending, so they are
        // gone even if the send then fails.
        m_mentioned.clear();
        co_await m_input->send(channel);
        // Rechecked because the QPointer may have been nulled while the message was sent.
        if (channel)
            co_await channel->stopTyping(parentId);
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
}

void ThreadPageState::reply(const QString &messageId) {
    const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    // Only a message present in the channel state can be quoted; unknown ids do nothing.
    if (const chatkit::Message *message = state ? state->findMessage(messageId) : nullptr) {
        m_input->setQuotedMessage(*message);
        emit focusComposer();
    }
}

void ThreadPageState::joinGroup() {
    if (m_channel)
        chatkit::runDetached(
            [](QPointer<ThreadPageState> self, QPointer<chatkit::Channel> channel, QString me) -> QCoro::Task<> {
                // Joining means adding the current user's id as a member of the channel.
                const QStringList ids{me};
                try {
                    co_await channel->addMembers(ids);
                } catch (const chatkit::ChatError &error) {
                    if (self)
                        self->showFailure(error.message());
                }
            }(this, m_channel, currentUserId()),
            QStringLiteral("join"));
}

void ThreadPageState::textEdited() {
    // Keystrokes are sent only while the composer holds text.
    if (m_channel && !m_input->text().isEmpty())
        chatkit::runDetached(
            [](QPointer<chatkit::Channel> channel, QString parentId) -> QCoro::Task<> {
                try {
                    co_await channel->keystroke(parentId);
                } catch (const chatkit::ChatError &) {
                    // Typing notices are best effort.
                }
            }(m_channel, m_parent.id),
            QStringLiteral("keystroke"));
}

void ThreadPageState::retry(const QString &messageId) {
    if (m_channel)
        chatkit::runDetached(
            [](QPointer<ThreadPageState> self, QPointer<chatkit::Channel> channel, QString id) -> QCoro::Task<> {
                try {
                    co_await channel->retryMessage(id);
                } catch (const chatkit::ChatError &error) {
                    if (self)
                        self->showFailure(error.message());
                }
            }(this, m_channel, messageId),
            QStringLiteral("retry"));
}

// --- mentions ---

void ThreadPageState::requestMentions(const QString &query) {
    // A null query leaves the list empty; an empty but non-null query matches every member, since
    // every name contains "".
    m_mentionCandidates.clear();
    const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (state && !query.isNull()) {
        for (const chatkit::Member &member : state->members()) {
            // Members with no user, and the current user, are never offered.
            if (!member.user || member.id() == currentUserId())
                continue;
            // Matches a display name containing the query, or an id starting with it, both
            // case-insensitively.
            if (member.user->displayName().contains(query, Qt::CaseInsensitive) ||
                member.id().startsWith(query, Qt::CaseInsensitive))
                m_mentionCandidates << mentionCandidate(*member.user);
            // Candidates stop at kMentionLimit, in member order.
            if (m_mentionCandidates.size() == kMentionLimit)
                break;
        }
    }
    emit mentionCandidatesChanged();
}

void ThreadPageState::chooseMention(const QString &userId, const QString &query) {
    // A null user means no mention was inserted, and the candidate list is kept.
    chatkit::UserPtr user = insertMention(*m_input, client(), m_mentionCandidates, userId, query);
    if (!user)
        return;
    m_mentioned << user;
    m_mentionCandidates.clear();
    emit mentionCandidatesChanged();
}

// --- menu ---

QVariantList ThreadPageState::messageActions(const QString &messageId) const {
    const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    const chatkit::Message *m = state ? state->findMessage(messageId) : nullptr;
    // Unknown and deleted messages get no menu.
    if (!m || m->isDeleted())
        return {};
    const auto entry = [](const QString &key, const QString &label, const QString &icon) {
        return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), icon}, {QStringLiteral("tint"), QStringLiteral("#757575")}};
    };
    QVariantList out;
    // Reply is offered only while the composer is shown in its plain composer case; Copy is always
    // offered.
    if (showsComposer() && composerCase() == ChannelPageState::ComposerCase::Composer)
        out << entry(QStringLiteral("reply"), QStringLiteral("Reply"), QStringLiteral("reply"));
    out << entry(QStringLiteral("copy"), QStringLiteral("Copy Message"), QStringLiteral("copy"));
    return out;
}

void ThreadPageState::runMessageAction(const QString &messageId, const QString &key) {
    // The menu is closed first, even when the message has vanished in the meantime.
    emit closeContextMenu();
    const chatkit::ChannelState *state = m_channel ? m_channel->state() : nullptr;
    const chatkit::Message *m = state ? state->findMessage(messageId) : nullptr;
    if (!m)
        return;
    if (key == QLatin1String("reply")) {
        reply(messageId);
    } else if (key == QLatin1String("copy")) {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(m->extraData.text("rawText").value_or(m->text()));
    } else if (key.startsWith(QLatin1String("react:"))) {
        chatkit::runDetached(
            [](QPointer<ThreadPageState> self, QPointer<chatkit::Channel> channel, chatkit::Message message,
               QString type) -> QCoro::Task<> {
                try {
                    co_await ChannelPageState::toggleReaction(channel, std::move(message), std::move(type));
                } catch (const chatkit::ChatError &error) {
                    if (self)
                        self->showFailure(error.message());
                }
            }(this, m_channel, *m, key.mid(6)),
            QStringLiteral("reaction"));
    }
}

// Every failure is logged, and also shown as a snack bar when the scope provides dialogs.
void ThreadPageState::showFailure(const QString &message) {
    qCWarning(lcThreadPage) << "operation failed:" << message;
    if (Dialogs *d = dialogs())
        d->showSnackBar(message, 4);
}
