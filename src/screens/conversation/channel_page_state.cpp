/*
 * Runs one conversation page once its channel scope reports ready: begin builds a filtered message
 * model over the channel state and connects channel and client signals that refresh permissions,
 * decoration, header and composer. The display mode picks both the message filter and the
 * decoration handed to the model. A ban is applied by editing the channel state's own capabilities
 * in place, and only what the ban removed is restored afterwards. Send, retry, join, typing
 * notices and older-message loads run as detached coroutines. Failures in them are shown only
 * while the page still exists.
 */
#include "channel_page_state.h"

#include "channel_attachments_state.h"
#include "full_screen_media_state.h"
#include "gallery_navigation.h"
#include "file_name_rules.h"

#include "channel_kinds.h"
#include "chat/korvi_chat_client.h"
#include "chat/session_permission.h"
#include "dialogs/dialogs.h"
#include "navigator.h"
#include "roles.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QLoggingCategory>

// Category for the warnings about failed operations and failed capability re-reads.
Q_LOGGING_CATEGORY(lcChannelPage, "korvi.channel.page")

namespace {

// Uses the attachment's own mime type, or one from platform::mimeTypeForName on its title when
// that is empty; only the Pdf and Text kinds count as previewable here.
bool isDocumentPreview(const chatkit::Attachment &attachment) {
    QString mime = attachment.mimeType();
    if (mime.isEmpty())
        mime = platform::mimeTypeForName(attachment.title);
    const auto kind = FullScreenMediaState::kindOf(mime);
    return kind == FullScreenMediaState::Kind::Pdf || kind == FullScreenMediaState::Kind::Text;
}

// The `position`-th picture of a message's image group (link previews are shown apart).
const chatkit::Attachment *shownImage(const chatkit::Message &message, int position) {
    // The post-decrement compares the old value, then counts down, so position 1 skips the first
    // grouped image and returns the second. Link-preview images do not use up a position. Fewer
    // grouped images than position + 1 gives null.
    for (const chatkit::Attachment &attachment : message.attachments) {
        const bool grouped = attachment.type == QLatin1String("image") && attachment.ogScrapeUrl.isEmpty() &&
                             attachment.titleLink.isEmpty();
        if (grouped && position-- == 0)
            return &attachment;
    }
    return nullptr;
}

// Capability names looked up in the channel state's own capabilities.
const QString kSendMessage = QStringLiteral("send-message");
const QString kDeleteAnyMessage = QStringLiteral("delete-any-message");
const QString kUpdateChannelMembers = QStringLiteral("update-channel-members");
}  // namespace

ChannelPageState::ChannelPageState(QObject *parent)
    : QObject(parent), m_input(new chatkit::MessageInputController(this)) {
    // The lambdas call back into this page, so the attachments state always sees the page's
    // current channel and dialogs, not those present at construction.
    ChannelAttachmentsState::Page lent;
    lent.input = m_input;
    lent.acceptsFiles = [this] { return acceptsFiles(); };
    lent.addFiles = [this](const QStringList &paths, const QString &type) { addFiles(paths, type); };
    lent.channel = [this] { return channel(); };
    lent.dialogs = [this] { return dialogs(); };
    m_attachments = new ChannelAttachmentsState(std::move(lent), this);
    // Documents the program can show (PDF, text) open in its own preview; the rest are
    // downloaded and opened with the system.
    // Videos open in the viewer with the message's other media.
    m_attachments->setPreviewOpener([this](const QString &messageId, const chatkit::Attachment &attachment) {
        // Without a navigator or a channel nothing can be opened here, and false is returned.
        Navigator *nav = navigator();
        if (!nav || !channel())
            return false;
        // A video needs its message so it can open among that message's media; an unknown message
        // id gives false.
        if (attachment.type == QLatin1String("video")) {
            const chatkit::Message *message = findMessage(messageId);
            return message && openMessageMedia(*nav, channel(), *message, attachment) != nullptr;
        }
        // Any other attachment gives true only when it is a PDF or text document and
        // openFilePreview returned a page.
        return isDocumentPreview(attachment) && openFilePreview(*nav, channel(), attachment) != nullptr;
    });
    m_attachments->setMediaOpener([this](const QString &messageId, int imagePosition) {
        // An unknown message, a missing navigator or an image position past the grouped images
        // opens nothing.
        const chatkit::Message *message = findMessage(messageId);
        if (!message || !navigator())
            return;
        if (const chatkit::Attachment *image = shownImage(*message, imagePosition))
            openMessageMedia(*navigator(), channel(), *message, *image);
    });
    // Single-shot, so each expiry of the 350 ms interval runs one search.
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(kSearchDebounceMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, &ChannelPageState::runSearch);
    // For 2000 ms after begin starts this timer, model changes re-emit keepInView; the timeout
    // clears m_following and ends that.
    m_followEnd.setSingleShot(true);
    m_followEnd.setInterval(kFollowOpenedMs);
    connect(&m_followEnd, &QTimer::timeout, this, [this] { m_following = false; });
    // Relays the controller's signal so editingMessageId and editingText notify.
    connect(m_input, &chatkit::MessageInputController::editingChanged, this, &ChannelPageState::editingChanged);
    // The hook can run after the page is gone; the QPointer then lets the message pass unchanged
    // instead of touching a destroyed page.
    m_input->setSendHook([self = QPointer<ChannelPageState>(this)](chatkit::Message message) -> QCoro::Task<chatkit::Message> {
        // No conditional expression here: g++ 12 destroys its temporaries twice in a coroutine.
        if (!self)
            co_return message;
        co_return self->shadowedIfRestricted(std::move(message));
    });
}

// Drops the connections to the channel state and client made in begin.
ChannelPageState::~ChannelPageState() {
    for (const auto &c : m_connections)
        disconnect(c);
}

// Setting the same scope again does nothing; a null scope is only stored, and begin runs solely
// through a non-null scope's whenReady callback.
void ChannelPageState::setChannelScope(ChannelScopeState *scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    if (scope)
        scope->whenReady(this, [this] { begin(); });
}

// Order matters: the member map and the delete-any capability are set before the list model
// exists, because its filter reads both on first use.
void ChannelPageState::begin() {
    m_channel = m_scope->channel();
    chatkit::ChannelState *state = channelState();
    if (!state)
        return;
    // Opening at a message starts in Normal; any other opening starts in AdminBolder.
    m_mode = openedAtMessage() ? MessageDisplayMode::Normal : MessageDisplayMode::AdminBolder;
    rebuildMembers();
    m_canDeleteAnyMessage = state->hasCapability(kDeleteAnyMessage);
    auto *list = new chatkit::MessageListModel(state);
    // The filter reads m_mode, m_members and m_canDeleteAnyMessage when called, so changing any of
    // them needs a refilter to take effect.
    list->setFilter([this](const chatkit::Message &m) { return accepts(m); });
    m_messages = new ChannelMessagesModel(list, this);
    // What is written here is kept as this channel's draft, and its draft comes back.
    m_input->setDraftTarget(client(), m_channel->cid());

    // Only the AdminOnly filter depends on the member map, so only that mode refilters when
    // members change.
    m_connections << connect(state, &chatkit::ChannelState::membersChanged, this, [this] {
        rebuildMembers();
        refreshPermissions();
        if (m_mode == MessageDisplayMode::AdminOnly)
            m_messages->source()->refilter();
        refreshDecoration();
        emit headerChanged();
    });
    m_connections << connect(state, &chatkit::ChannelState::membershipChanged, this, &ChannelPageState::refreshPermissions);
    m_connections << connect(state, &chatkit::ChannelState::ownCapabilitiesChanged, this, &ChannelPageState::refreshPermissions);
    m_connections << connect(state, &chatkit::ChannelState::extraDataChanged, this, &ChannelPageState::composerChanged);
    m_connections << connect(state, &chatkit::ChannelState::nameChanged, this, &ChannelPageState::headerChanged);
    m_connections << connect(state, &chatkit::ChannelState::channelChanged, this, &ChannelPageState::headerChanged);
    m_connections << connect(client(), &chatkit::ChatClient::currentUserChanged, this, &ChannelPageState::refreshPermissions);
    m_connections << connect(client(), &chatkit::ChatClient::userUpdated, this, &ChannelPageState::refreshDecoration);

    // While following, any row insert, removal or reset re-emits keepInView for the opened
    // message's row.
    if (openedAtMessage()) {
        m_following = true;
        m_followEnd.start();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m_messages, signal, this, &ChannelPageState::followOpenedMessage);
        connect(m_messages, &QAbstractItemModel::modelReset, this, &ChannelPageState::followOpenedMessage);
    }
    refreshPermissions();
    refreshDecoration();
    beginReading();
    emit channelScopeChanged();
    emit displayModeChanged();
    emit headerChanged();
    emit composerChanged();
    // The model may already hold the opened message, so it is put in view at once instead of
    // waiting for a model change.
    if (openedAtMessage())
        followOpenedMessage();
}

chatkit::ChatClient *ChannelPageState::client() const {
    return m_channel ? m_channel->client() : nullptr;
}

// Each step of the scope chain may be missing; null is returned then, and callers check for it.
Dialogs *ChannelPageState::dialogs() const {
    return m_scope && m_scope->scope() ? m_scope->scope()->dialogs() : nullptr;
}

const AppLocalizations *ChannelPageState::texts() const {
    return m_scope && m_scope->scope() ? &m_scope->scope()->texts() : nullptr;
}

Navigator *ChannelPageState::navigator() const {
    return m_scope && m_scope->route() ? m_scope->route()->navigator() : nullptr;
}

QString ChannelPageState::currentUserId() const {
    return client() ? client()->currentUserId() : QString();
}

chatkit::ChannelState *ChannelPageState::channelState() const {
    return m_channel ? m_channel->state() : nullptr;
}

const chatkit::Message *ChannelPageState::findMessage(const QString &id) const {
    chatkit::ChannelState *state = channelState();
    return state ? state->findMessage(id) : nullptr;
}

// --- display modes and filters ---

void ChannelPageState::setDisplayMode(MessageDisplayMode mode) {
    if (mode == m_mode)
        return;
    // Only entering or leaving AdminOnly changes which filter applies. Normal to AdminBolder is
    // false != false, so there is no refilter; AdminBolder to AdminOnly is false != true, so the
    // list refilters.
    const bool filterChanges = (mode == MessageDisplayMode::AdminOnly) != (m_mode == MessageDisplayMode::AdminOnly);
    m_mode = mode;
    if (filterChanges && m_messages)
        m_messages->source()->refilter();
    refreshDecoration();
    emit displayModeChanged();
}

void ChannelPageState::cycleDisplayMode() {
    // Follows the enum order: Normal (0) to AdminBolder (1) to AdminOnly (2), and back to Normal
    // since (2 + 1) % 3 = 0.
    setDisplayMode(static_cast<MessageDisplayMode>((static_cast<int>(m_mode) + 1) % 3));
}

// An out-of-range value gives an empty string.
QString ChannelPageState::displayModeText(MessageDisplayMode mode) {
    switch (mode) {
    case MessageDisplayMode::Normal:
        return QStringLiteral("MessageDisplayMode.normal");
    case MessageDisplayMode::AdminBolder:
        return QStringLiteral("MessageDisplayMode.adminBolder");
    case MessageDisplayMode::AdminOnly:
        return QStringLiteral("MessageDisplayMode.adminOnly");
    }
    return {};
}

QString ChannelPageState::displayModeIcon() const {
    switch (m_mode) {
    case MessageDisplayMode::Normal:
        return QStringLiteral("filter_off");
    case MessageDisplayMode::AdminBolder:
        return QStringLiteral("filter_outline");
    case MessageDisplayMode::AdminOnly:
        return QStringLiteral("filter");
    }
    return {};
}

MessageFilterContext ChannelPageState::filterContext() const {
    return {currentUserId(), m_canDeleteAnyMessage};
}

// Both filters get the current user id and the delete-any capability; only AdminOnly also gets the
// member map.
bool ChannelPageState::accepts(const chatkit::Message &message) const {
    return m_mode == MessageDisplayMode::AdminOnly ? adminOnlyFilter(message, filterContext(), m_members)
                                                    : defaultFilter(message, filterContext());
}

// Members without an id are left out of the map.
void ChannelPageState::rebuildMembers() {
    m_members.clear();
    if (chatkit::ChannelState *state = channelState())
        for (const chatkit::Member &member : state->members())
            if (!member.id().isEmpty())
                m_members.insert(member.id(), member);
}

// Rebuilt from the current state on each call; before begin creates the model there is nothing to
// decorate.
void ChannelPageState::refreshDecoration() {
    if (!m_messages)
        return;
    MessageDecoration d;
    d.bolderMode = m_mode == MessageDisplayMode::AdminBolder;
    d.highlightText = highlightText();
    d.mayModerate = mayModerate();
    d.showsEmail = showsEmail();
    d.openedMessageId = initialMessageId();
    d.filter = filterContext();
    d.members = m_members;
    m_messages->setDecoration(std::move(d));
}

// --- permissions ---

bool ChannelPageState::isSiteAdmin(const chatkit::ChatClient *client) {
    return client && isAdminUser(client->currentUser());
}

// nullopt when there is no channel state, no member record for the current user, or no current
// user. Otherwise true if the user is banned either in the channel or on the service.
std::optional<bool> ChannelPageState::bannedIn(const chatkit::Channel *channel) {
    const chatkit::ChannelState *state = channel ? channel->state() : nullptr;
    if (!state)
        return std::nullopt;
    const chatkit::Member *member = state->member(channel->client()->currentUserId());
    const auto &user = channel->client()->currentUser();
    if (!member || !user)
        return std::nullopt;
    return member->banned || user->banned;
}

// A site admin may always moderate. Anyone else needs "update-channel-members", and never in a
// customer-service channel.
bool ChannelPageState::mayModerateIn(const chatkit::Channel *channel) {
    if (!channel)
        return false;
    if (isSiteAdmin(channel->client()))
        return true;
    const chatkit::ChannelState *state = channel->state();
    return state && state->hasCapability(kUpdateChannelMembers) && !isCustomerService(*channel);
}

// capabilities refers to the state's own list and is edited in place. ownCapabilitiesEdited can
// lead back here through the ownCapabilitiesChanged connection, and m_refreshing stops that
// re-entry.
void ChannelPageState::refreshPermissions() {
    chatkit::ChannelState *state = channelState();
    if (!state || m_refreshing)
        return;
    m_refreshing = true;
    const bool couldDeleteAny = m_canDeleteAnyMessage;
    QStringList &capabilities = state->ownCapabilities();
    m_canDeleteAnyMessage = capabilities.contains(kDeleteAnyMessage);
    if (const std::optional<bool> banned = bannedIn(m_channel)) {
        // Removes "send-message" only when the ban finds it present, and records that the ban took
        // it.
        if (*banned && capabilities.contains(kSendMessage)) {
            capabilities.removeAll(kSendMessage);
            m_sendRemovedByBan = true;
            state->ownCapabilitiesEdited();
        } else if (!*banned && m_sendRemovedByBan) {
            // Only what the ban took is given back; the service then says what holds now
            // (a frozen channel, for one, still refuses messages).
            m_sendRemovedByBan = false;
            if (!capabilities.contains(kSendMessage))
                capabilities.append(kSendMessage);
            state->ownCapabilitiesEdited();
            // The locally restored capability is provisional; a fresh channel query brings the
            // service's actual capabilities.
            chatkit::runDetached(requeryCapabilities(m_channel), QStringLiteral("capabilities"));
        }
    }
    m_refreshing = false;
    // The filters read the delete-any capability, so a change in it refilters the list.
    if (couldDeleteAny != m_canDeleteAnyMessage && m_messages)
        m_messages->source()->refilter();
    refreshDecoration();
    emit composerChanged();
    emit headerChanged();
}

// Queries the state with watch on and a message limit of 0, so only the channel state and
// capabilities are fetched. A failure is only logged.
QCoro::Task<> ChannelPageState::requeryCapabilities(QPointer<chatkit::Channel> channel) {
    if (!channel)
        co_return;
    chatkit::ChannelQueryOptions options;
    options.state = true;
    options.watch = true;
    options.messages.limit = 0;
    try {
        co_await channel->query(options);
    } catch (const chatkit::ChatError &error) {
        qCWarning(lcChannelPage) << "capabilities could not be read again:" << error.message();
    }
}

// --- header ---

QString ChannelPageState::titleOf(const chatkit::Channel *channel) {
    if (!channel)
        return {};
    chatkit::ChatClient *client = channel->client();
    // A customer-service channel takes its support name, or an empty title when there is none.
    if (isCustomerService(*channel))
        return supportName(*channel, *client, helpAssistantOf(client)).value_or(QString());
    const chatkit::ChannelState *state = channel->state();
    if (state && !state->name().isEmpty())
        return state->name();
    // The kit's title for a channel without a name: the other members' names.
    QStringList names;
    // An unnamed channel lists the other loaded members. For example, the current user plus "Bo"
    // and a member without a user record gives "Bo, " followed by that member's id.
    if (state)
        for (const chatkit::Member &member : state->members())
            if (member.id() != client->currentUserId())
                names << (member.user ? member.user->displayName() : member.id());
    return names.join(QStringLiteral(", "));
}

QString ChannelPageState::subtitle() const {
    chatkit::ChannelState *state = channelState();
    // Shown only to moderators. The total comes from memberCount, while the online count covers
    // only the loaded members, giving for example "120 Members, 3 Online".
    if (!state || !mayModerate())
        return {};
    int online = 0;
    for (const chatkit::Member &member : state->members())
        if (member.user && member.user->online)
            ++online;
    return QStringLiteral("%1 Members, %2 Online").arg(state->memberCount()).arg(online);
}

// --- composer ---

ChannelPageState::ComposerCase ChannelPageState::composerCaseIn(const chatkit::Channel *channel) {
    // A session ban hides the composer for anyone but a site admin. JoinGroup needs both a missing
    // "send-message" and no membership. A member without "send-message" still gets Composer, which
    // sendPermissionMissingIn reports.
    const chatkit::ChannelState *state = channel ? channel->state() : nullptr;
    const auto permission = SessionPermission::fromString(channel ? channel->extraData().text(SessionPermission::key)
                                                                  : std::nullopt);
    if (!isSiteAdmin(channel ? channel->client() : nullptr) && permission == SessionPermission::ban)
        return ComposerCase::NoPermission;
    if ((!state || !state->hasCapability(kSendMessage)) && (!state || !state->isMember()))
        return ComposerCase::JoinGroup;
    return ComposerCase::Composer;
}

bool ChannelPageState::sendPermissionMissingIn(const chatkit::Channel *channel) {
    const chatkit::ChannelState *state = channel ? channel->state() : nullptr;
    return composerCaseIn(channel) == ComposerCase::Composer && (!state || !state->hasCapability(kSendMessage));
}

chatkit::Message ChannelPageState::sentUnderSessionPermission(chatkit::Message message, const chatkit::Channel *channel) {
    const auto permission = SessionPermission::fromString(channel ? channel->extraData().text(SessionPermission::key)
                                                                  : std::nullopt);
    // Not shadowed, or sent by a site admin: the message passes, except that an existing rawText
    // is set to the current text.
    if (permission != SessionPermission::shadowed || isSiteAdmin(channel ? channel->client() : nullptr)) {
        // An edit of a message sent while shadowed keeps its raw text in step.
        if (message.extraData.contains("rawText"))
            message.extraData.set("rawText", message.text().toStdString());
        return message;
    }
    // Trailing whitespace is cut, so "hi  \n" becomes "hi". The extra data is then replaced whole
    // by rawText and fe_shadowed, which drops any other keys.
    QString text = message.text();
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    message.setText(text);
    message.extraData = chatkit::CustomData(chatkit::Json{{"rawText", text.toStdString()}, {"fe_shadowed", true}});
    return message;
}

// Returns at once; the composer gets focus before the send completes.
void ChannelPageState::send() {
    if (!m_channel)
        return;
    chatkit::runDetached(sendNow(), QStringLiteral("send"));
    emit focusComposer();
}

QCoro::Task<> ChannelPageState::sendNow() {
    // Both guards are taken before the first await, since the page or the channel can be destroyed
    // while the send is in flight.
    QPointer<ChannelPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    try {
        // Nothing to send and no edit under way: the call does nothing.
        if (!m_input->isEditing() && !m_input->canSend())
            co_return;
        if (!m_mentioned.isEmpty())
            m_input->setMentionedUsers(m_mentioned);
        // The collected mentions are cleared before the send, so a failed send does not keep them.
        m_mentioned.clear();
        co_await m_input->send(channel);
        if (channel)
            co_await channel->stopTyping();
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
}

void ChannelPageState::retry(const QString &messageId) {
    if (m_channel)
        chatkit::runDetached(retryNow(messageId), QStringLiteral("retry"));
}

QCoro::Task<> ChannelPageState::retryNow(QString messageId) {
    QPointer<ChannelPageState> self(this);
    try {
        // Dereferences m_channel; retry starts this only when a channel is set.
        co_await m_channel->retryMessage(messageId);
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
}

void ChannelPageState::reply(const QString &messageId) {
    if (const chatkit::Message *message = findMessage(messageId)) {
        m_input->setQuotedMessage(*message);
        emit focusComposer();
    }
}

void ChannelPageState::joinGroup() {
    chatkit::runDetached(joinNow(), QStringLiteral("join"));
}

QCoro::Task<> ChannelPageState::joinNow() {
    QPointer<ChannelPageState> self(this);
    try {
        // Joining adds the current user as a member of the channel.
        const QStringList me{currentUserId()};
        co_await m_channel->addMembers(me);
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
}

void ChannelPageState::textEdited() {
    // Typing notices are sent only while the composer holds text.
    if (m_channel && !m_input->text().isEmpty())
        chatkit::runDetached(keystroke(), QStringLiteral("keystroke"));
}

QCoro::Task<> ChannelPageState::keystroke() {
    try {
        co_await m_channel->keystroke();
    } catch (const chatkit::ChatError &) {
        // Typing notices are best effort.
    }
}

bool ChannelPageState::editLastOwnMessage() {
    // Works only with an empty composer. false means no edit started, for example when no message
    // is editable.
    if (!m_messages || !m_input->text().isEmpty())
        return false;
    const QVariant last = m_messages->source()->lastEditableMessage();
    if (!last.isValid())
        return false;
    startEdit(last.value<chatkit::Message>().id);
    return true;
}

void ChannelPageState::startEdit(const QString &messageId) {
    const chatkit::Message *m = findMessage(messageId);
    // Only the current user's own messages can be edited; other ids are ignored.
    if (!m || m->userId() != currentUserId())
        return;
    m_input->startEdit(*m);
    emit focusComposer();
}

void ChannelPageState::cancelEdit() {
    m_input->cancelEdit();
}

QString ChannelPageState::editingText() const {
    // Empty when nothing is under edit or the edited message is no longer in the channel state.
    const chatkit::Message *m = m_input->isEditing() ? findMessage(m_input->editedMessageId()) : nullptr;
    return m ? m->text() : QString();
}

void ChannelPageState::loadOlder() {
    if (m_channel && channelState())
        chatkit::runDetached(
            [](QPointer<chatkit::Channel> channel) -> QCoro::Task<> {
                // The QPointer lets the coroutine skip the load if the channel was destroyed
                // before it ran.
                if (channel)
                    co_await channel->loadOlderMessages();
            }(m_channel),
            QStringLiteral("older messages"));
}

// --- opened message ---

void ChannelPageState::followOpenedMessage() {
    // Does nothing once the follow window has ended or before the model exists.
    if (!m_following || !m_messages)
        return;
    // Not among the shown messages: nothing to keep in view.
    const int row = m_messages->rowOf(initialMessageId());
    // rowOf gives a negative row when the message is not shown.
    if (row >= 0)
        emit keepInView(row);
}

void ChannelPageState::showFailure(const QString &message) {
    qCWarning(lcChannelPage) << "operation failed:" << message;
    // Always logged; the snack bar shows only when dialogs are available.
    if (Dialogs *d = dialogs())
        d->showSnackBar(message, 4);
}
