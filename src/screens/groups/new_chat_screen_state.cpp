/*
 * Runs the "/new_chat" screen: chips feed m_selected, focusing the composer runs prepare(), which
 * looks up the distinct conversation of the chosen people plus the viewer through m_lookup and
 * installs it, or a new local handle, with setPending. sendNow() sends the composer's content to
 * that pending channel and opens it. m_choice is shared by choiceChanged, prepare and sendNow:
 * each change and each lookup bumps it, so a lookup whose number no longer matches drops its
 * result. lookupSettled wakes a waiting sendNow, and m_lookupRunning tells it whether to wait.
 */
#include "new_chat_screen_state.h"

#include "channels/channel_navigation.h"
#include "conversation/attachments/channel_attachments_state.h"

#include "app_localizations.h"
#include "chat/korvi_chat_client.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "navigator.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"
#include "chatkit/controllers/message_list_model.h"

#include <QCoroSignal>

using namespace chatkit;

namespace {

Json idArray(const QStringList &ids) {
    Json out = Json::array();
    for (const QString &id : ids)
        out.push_back(id.toStdString());
    return out;
}

// The one distinct conversation of exactly these members.
Json distinctFilter(const QStringList &members) {
    return Json{{"members", idArray(members)}, {"distinct", true}};
}

CustomData membersData(const QStringList &members) {
    return CustomData(Json{{"members", idArray(members)}});
}

}  // namespace

// Throws a ChatError instead of returning an empty list when the client is gone, so prepare treats
// it as a failed lookup. Limit 1 with no state, watch or messages is enough to learn whether the
// distinct conversation exists; its history is loaded later by watch() in prepare.
QCoro::Task<QList<Channel *>> NewChatScreenState::queryDistinct(QPointer<ChatClient> client, Json filter) {
    if (!client)
        throw ChatError(ChatError::Kind::Client, QStringLiteral("no chat client"));
    QueryChannelsOptions options;
    options.limit = 1;
    options.state = false;
    options.watch = false;
    options.messageLimit = 0;
    co_return co_await client->queryChannels(std::move(filter), Json::array(), options);
}

NewChatScreenState::NewChatScreenState(QObject *parent)
    : ScreenState(parent), m_chips(new ChipInputTextFieldState(this)), m_search(new NewChatUserSearch(this)),
      m_input(new MessageInputController(this)), m_attachments(nullptr) {
    // client() is read on every call, so the lookup follows the scope the screen is attached to at
    // that moment. Tests can replace it through setChannelLookup.
    m_lookup = [this](Json filter) { return queryDistinct(client(), std::move(filter)); };
    // The composer takes files as the channel page's does; they go up with the first message.
    ChannelAttachmentsState::Page lent;
    lent.input = m_input;
    lent.acceptsFiles = [] { return true; };
    lent.addFiles = [this](const QStringList &paths, const QString &type) { m_input->addFiles(paths, type); };
    // Read at each call, so the attachments always work against whatever channel is pending then,
    // which may be none.
    lent.channel = [this] { return m_pending.data(); };
    lent.dialogs = [this] { return scope() ? scope()->dialogs() : nullptr; };
    m_attachments = new ChannelAttachmentsState(std::move(lent), this);
    connect(m_chips, &ChipInputTextFieldState::chipAdded, this, &NewChatScreenState::chipAdded);
    connect(m_chips, &ChipInputTextFieldState::chipRemoved, this, &NewChatScreenState::chipRemoved);
    connect(m_search, &NewChatUserSearch::queryChanged, this, &NewChatScreenState::selectionChanged);
}

NewChatScreenState::~NewChatScreenState() {
    dropOwnPending();
}

void NewChatScreenState::attached() {
    m_search->setClient(client());
    if (scope())
        m_search->setTexts(&scope()->texts());
    m_search->users();
}

ChatClient *NewChatScreenState::client() const {
    return scope() ? scope()->chatClient() : nullptr;
}

QStringList NewChatScreenState::selectedIds() const {
    QStringList ids;
    for (const User &user : m_selected)
        ids << user.id;
    return ids;
}

QStringList NewChatScreenState::memberIds() const {
    QStringList ids = selectedIds();
    if (ChatClient *c = client())
        ids << c->currentUserId();
    return ids;
}

void NewChatScreenState::chooseUser(const QVariant &user) {
    m_search->setText(QString());
    // A row tap on an already chosen user removes the chip, so tapping a user twice undoes the
    // choice.
    if (m_chips->contains(user)) {
        m_chips->removeItem(user);
    } else {
        m_chips->addItem(user);
        m_chips->pauseItemAddition();
    }
}

void NewChatScreenState::chooseRow(int row) {
    if (UserListController *users = m_search->users())
        if (UserPtr user = users->userAt(row))
            chooseUser(QVariant::fromValue(*user));
}

void NewChatScreenState::removeChip(const QVariant &user) {
    m_chips->removeItem(user);
    m_chips->resumeItemAddition();
}

void NewChatScreenState::chipAdded(const QVariant &item) {
    m_selected.append(item.value<User>());
    choiceChanged();
}

void NewChatScreenState::chipRemoved(const QVariant &item) {
    const QString id = item.value<User>().id;
    // Matches by id rather than by value, so a copy of the User with other fields still removes
    // the chosen one.
    m_selected.removeIf([&](const User &user) { return user.id == id; });
    choiceChanged();
}

void NewChatScreenState::choiceChanged() {
    // A lookup still running is for another member set now.
    ++m_choice;
    if (m_lookupRunning) {
        m_lookupRunning = false;
        emit lookupSettled();
    }
    emit selectionChanged();
}

void NewChatScreenState::setShowUserList(bool show) {
    if (m_showUserList != show) {
        m_showUserList = show;
        emit showUserListChanged();
    }
}

void NewChatScreenState::composerFocused() {
    if (!m_selected.isEmpty())
        runDetached(prepare(), QStringLiteral("looking up the conversation"));
}

void NewChatScreenState::chipsFocused() {
    setShowUserList(true);
}

QCoro::Task<> NewChatScreenState::prepare() {
    ChatClient *c = client();
    if (m_selected.isEmpty() || !c)
        co_return;
    // This lookup's own number; bumping also outdates any older lookup still running.
    const quint64 choice = ++m_choice;
    m_lookupRunning = true;
    const QStringList members = memberIds();
    QPointer<NewChatScreenState> self(this);
    QPointer<ChatClient> chat(c);
    QPointer<Channel> found;
    bool ok = false;
    try {
        // Example: choosing Ann then Bo gives members [ann, bo, viewer] and the filter {members:
        // [ann, bo, viewer], distinct: true}.
        const QList<Channel *> channels = co_await m_lookup(distinctFilter(members));
        // Checked after every await, because the screen may be gone or the choice may have changed
        // while suspended.
        if (!self || choice != m_choice)
            co_return;
        if (channels.size() == 1 && channels.first()) {
            found = channels.first();
            co_await found->watch();  // its history
            if (!self || choice != m_choice)
                co_return;
        }
        ok = true;
    } catch (...) {
        // A failed lookup or watch leaves the screen choosing; the composer may try again.
        if (!self || choice != m_choice)
            co_return;
    }
    m_lookupRunning = false;
    if (ok && chat) {
        // Without a found conversation, a "messaging" handle with an empty id and only the members
        // is made locally; dropOwnPending relies on that empty id to recognise it as this screen's
        // own.
        setPending(found ? found.data()
                         : chat->channel(QStringLiteral("messaging"), QString(), membersData(members)),
                   members);
        setShowUserList(false);
    }
    emit lookupSettled();
}

void NewChatScreenState::setPending(Channel *channel, const QStringList &members) {
    // The previous handle is deleted only when it is being replaced and has no id.
    if (channel != m_pending)
        dropOwnPending();
    // Removes the old channel's stateChanged connection; when the same channel is set again this
    // also keeps the connection from being made twice.
    if (m_pending)
        disconnect(m_pending, nullptr, this, nullptr);
    m_pending = channel;
    m_pendingMembers = members;
    // Rebuilt on every stateChanged because a handle may have no state yet, for example until
    // watch() in sendNow creates the conversation.
    const auto showMessages = [this] {
        delete m_messages;
        m_messages = nullptr;
        if (m_pending && m_pending->state())
            m_messages = new ChannelMessagesModel(new MessageListModel(m_pending->state()), this);
        emit pendingChannelChanged();
    };
    connect(channel, &Channel::stateChanged, this, showMessages);
    showMessages();
}

void NewChatScreenState::dropOwnPending() {
    // A handle without id was made here and is known to nobody else.
    if (m_pending && m_pending->id().isEmpty())
        m_pending->deleteLater();
}

void NewChatScreenState::send() {
    platform::runDetached(sendNow());
}

QCoro::Task<bool> NewChatScreenState::sendNow() {
    // Returns at once, without touching sending, when a send is already running, nobody is chosen
    // or the composer has nothing to send.
    if (m_sending || m_selected.isEmpty() || !m_input->canSend())
        co_return false;
    QPointer<NewChatScreenState> self(this);
    m_sending = true;
    emit sendingChanged();
    const auto stop = [&] {
        if (self) {
            m_sending = false;
            emit sendingChanged();
        }
    };
    // The message goes to the conversation of the choice as it is now.
    while (self && m_lookupRunning)
        co_await qCoro(this, &NewChatScreenState::lookupSettled);
    // Member lists are compared in order, so [ann, bo, viewer] and [bo, ann, viewer] count as
    // different and lead to a fresh lookup.
    if (self && (!m_pending || m_pendingMembers != memberIds()))
        co_await prepare();
    // Refuses to send when no conversation of exactly the current member set could be prepared.
    if (!self || !m_pending || m_pendingMembers != memberIds()) {
        stop();
        co_return false;
    }
    // Held in a QPointer because the pending channel may be replaced or deleted while the awaits
    // below are suspended.
    QPointer<Channel> channel = m_pending;
    try {
        co_await channel->watch();  // creates a new conversation with its members
        if (!self || !channel)
            co_return false;
        co_await m_input->send(channel);
    } catch (const ChatError &error) {
        stop();
        if (self)
            if (Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr)
                dialogs->showSnackBar(error.message(), 4);
        co_return false;
    }
    if (!self || !channel)
        co_return false;
    stop();
    if (Navigator *nav = route() ? route()->navigator() : nullptr)
        openChannelPage(*nav, channel, std::nullopt, {}, QStringLiteral("/channel_list_page"));
    co_return true;
}

void NewChatScreenState::openCreateGroup() {
    if (Navigator *nav = route() ? route()->navigator() : nullptr)
        nav->pushNamed(QStringLiteral("/new_group_chat"));
}

void NewChatScreenState::back() {
    if (Navigator *nav = route() ? route()->navigator() : nullptr)
        nav->pop();
}
