// The channel page's message menu (the kit's entries and the moderation actions), the
// search within the conversation, mention suggestions and the header avatar.

#include "channel_page_state.h"

#include "conversation_routes.h"
#include "mentions.h"
#include "message_text.h"
#include "url_opener.h"

#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "l10n/app_localizations.h"
#include "navigator.h"
#include "roles.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcChannelPage)

namespace {

// `color` names the entry's colour ("red", "green", "grey" or none); `tint` is its value.
QVariantMap action(const QString &key, const QString &label, const QString &icon, const QString &color = {}) {
    static const QHash<QString, QString> tints = {{QStringLiteral("red"), QStringLiteral("#E53935")},
                                                  {QStringLiteral("green"), QStringLiteral("#2E7D32")},
                                                  {QStringLiteral("grey"), QStringLiteral("#8A8A8A")}};
    return {{QStringLiteral("key"), key},     {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},   {QStringLiteral("color"), color},
            {QStringLiteral("tint"), tints.value(color, QStringLiteral("#757575"))}};
}

const QString kGreen = QStringLiteral("green");
const QString kRed = QStringLiteral("red");
const QString kGrey = QStringLiteral("grey");
const QString kMute = QStringLiteral("Icon_mute");

}  // namespace

QVariantList ChannelPageState::messageActions(const QString &messageId) const {
    const chatkit::Message *m = findMessage(messageId);
    if (!m || !texts())
        return {};
    const AppLocalizations &t = *texts();
    const QString me = currentUserId();
    const bool own = m->userId() == me && !me.isEmpty();
    QVariantList out;
    if (!m->isDeleted()) {
        out << action(QStringLiteral("reply"), QStringLiteral("Reply"), QStringLiteral("reply"));
        // A thread starts on a message of the channel; replies in a thread have no thread of their own.
        if (m->parentId.isEmpty())
            out << action(QStringLiteral("thread"), QStringLiteral("Thread Reply"), QStringLiteral("thread"));
        out << action(QStringLiteral("copy"), QStringLiteral("Copy Message"), QStringLiteral("copy"));
        if (own)
            out << action(QStringLiteral("edit"), QStringLiteral("Edit Message"), QStringLiteral("pen"));
        out << action(QStringLiteral("pin"), m->pinned ? QStringLiteral("Unpin from Conversation") : t.pinToConversation(),
                      QStringLiteral("pin"));
        out << action(QStringLiteral("delete"), QStringLiteral("Delete Message"), QStringLiteral("delete"), kRed);
    }
    const chatkit::UserPtr &author = m->user;
    const auto member = author ? m_members.constFind(author->id) : m_members.constEnd();
    const bool hasMember = member != m_members.constEnd();
    if (author && author->id != me &&
        (adminOnlyFilter(*m, filterContext(), m_members) || isAdminUser(author.get()) || siteAdmin()))
        out << action(QStringLiteral("message"), t.message(), QStringLiteral("Icon_message"), kGrey);
    if (mayModerate() && hasMember) {
        out << (member->shadowBanned ? action(QStringLiteral("removeShadowBan"), t.removeShadowBanFromGroup(), kMute, kGreen)
                                     : action(QStringLiteral("shadowBan"), t.shadowBanMember(), kMute, kRed));
        out << (member->banned ? action(QStringLiteral("unbanFromGroup"), t.unbanFromGroup(), kMute, kGreen)
                               : action(QStringLiteral("banFromGroup"), t.banFromGroup(), kMute, kRed));
    }
    if (siteAdmin() && author)
        out << (author->banned ? action(QStringLiteral("unbanUser"), t.unbanUser(), kMute, kGreen)
                               : action(QStringLiteral("banUser"), t.banUser(), kMute, kRed));
    return out;
}

void ChannelPageState::runMessageAction(const QString &messageId, const QString &key) {
    emit closeContextMenu();
    ++m_runningActions;
    chatkit::runDetached(act(messageId, key), QStringLiteral("message action"));
}

QCoro::Task<> ChannelPageState::act(QString messageId, QString key) {
    QPointer<ChannelPageState> self(this);
    QPointer<chatkit::Channel> channel = m_channel;
    const chatkit::Message *found = findMessage(messageId);
    if (!found || !channel || !texts()) {
        --m_runningActions;
        emit actionFinished();
        co_return;
    }
    const chatkit::Message message = *found;
    const QString authorId = message.userId();
    // The program's texts: they outlive every page.
    const AppLocalizations &t = *texts();
    try {
        if (key == QLatin1String("reply")) {
            reply(messageId);
        } else if (key == QLatin1String("thread")) {
            openThread(messageId);
        } else if (key == QLatin1String("copy")) {
            if (auto *clipboard = QGuiApplication::clipboard())
                clipboard->setText(message.extraData.text("rawText").value_or(message.text()));
        } else if (key == QLatin1String("edit")) {
            startEdit(messageId);
        } else if (key == QLatin1String("pin")) {
            if (message.pinned)
                co_await channel->unpinMessage(messageId);
            else
                co_await channel->pinMessage(messageId);
        } else if (key == QLatin1String("delete")) {
            co_await channel->deleteMessage(messageId);
        } else if (key.startsWith(QLatin1String("react:"))) {
            co_await toggleReaction(channel, message, key.mid(6));
        } else if (key == QLatin1String("message") && message.user) {
            co_await messageAuthor(*message.user);
        } else if (key == QLatin1String("shadowBan")) {
            const bool yes = co_await confirm(t.shadowBanMember(), t.shadowBanMemberAreYouSure(), t.shadowBan());
            if (yes && channel)
                co_await channel->shadowBanMember(authorId);
        } else if (key == QLatin1String("removeShadowBan") || key == QLatin1String("unbanFromGroup")) {
            co_await channel->unbanMember(authorId);
        } else if (key == QLatin1String("banFromGroup")) {
            const bool yes = co_await confirm(t.banMember(), t.banMemberAreYouSure(), t.ban());
            if (yes && channel)
                co_await channel->banMember(authorId);
        } else if (key == QLatin1String("banUser")) {
            const bool yes = co_await confirm(t.banUser(), t.banUserAreYouSure(), t.ban());
            if (yes && self)
                co_await client()->banUser(authorId);
        } else if (key == QLatin1String("unbanUser")) {
            co_await client()->unbanUser(authorId);
        }
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
    if (self) {
        --m_runningActions;
        emit actionFinished();
    }
}

QCoro::Task<> ChannelPageState::toggleReaction(QPointer<chatkit::Channel> channel, chatkit::Message message, QString type) {
    bool mine = false;
    for (const chatkit::Reaction &r : message.details().ownReactions)
        mine = mine || r.type == type;
    if (!channel)
        co_return;
    if (mine)
        co_await channel->deleteReaction(message.id, type);
    else
        co_await channel->sendReaction(message.id, type);
}

QCoro::Task<bool> ChannelPageState::confirm(const QString &title, const QString &question, const QString &confirmText) {
    Dialogs *d = dialogs();
    if (!d)
        co_return false;
    co_return co_await d->confirmDialog(title, question, confirmText.toUpper(), QStringLiteral("CANCEL"));
}

QCoro::Task<> ChannelPageState::messageAuthor(chatkit::User author) {
    QPointer<ChannelPageState> self(this);
    chatkit::ChatClient *c = client();
    const chatkit::Json members = chatkit::Json::array({author.id.toStdString(), currentUserId().toStdString()});
    QPointer<chatkit::Channel> oneToOne =
        c->channel(QStringLiteral("messaging"), QString(), chatkit::CustomData(chatkit::Json{{"members", members}}));
    co_await oneToOne->watch();
    if (self && oneToOne && navigator())
        navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{oneToOne, {}, {}}));
}

// --- search ---

void ChannelPageState::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    m_searchDebounce.start();  // a pending update is replaced
}

void ChannelPageState::searchFor(const QString &text) {
    setSearchText(text);
}

void ChannelPageState::openLink(const QString &link) {
    const QString term = message_text::highlightTerm(link);
    if (!term.isEmpty()) {
        searchFor(term);
        return;
    }
    if (!message_text::isOpenable(link)) {
        qCWarning(lcChannelPage) << "link not opened (scheme not allowed):" << QUrl(link).scheme();
        return;
    }
    if (!platform::UrlOpener::current().open(QUrl(link)))
        showFailure(platform::UrlOpener::kLaunchError);
}

void ChannelPageState::runSearch() {
    if (!m_channel)
        return;
    if (!m_search) {
        m_search = new chatkit::MessageSearchController(client(), chatkit::Json{{"id", {{"$eq", m_channel->id().toStdString()}}}}, this);
        m_search->setSort(chatkit::Json::array({{{"field", "created_at"}, {"direction", -1}},
                                                {{"field", "relevance"}, {"direction", -1}}}));
        m_search->setPageSize(kSearchPageSize);
    }
    m_search->setMessageFilter(chatkit::Json{{"text", {{"$q", m_searchText.toStdString()}}}});
    const bool searching = !m_searchText.isEmpty();
    if (searching != m_isSearching) {
        m_isSearching = searching;
        emit isSearchingChanged();
    }
    if (searching)
        chatkit::runDetached(reloadSearch(), QStringLiteral("search"));
}

QCoro::Task<> ChannelPageState::reloadSearch() {
    try {
        co_await m_search->doInitialLoad();
    } catch (const chatkit::ChatError &error) {
        qCDebug(lcChannelPage) << "search failed:" << error.message();
    }
}

void ChannelPageState::openSearchResult(int row) {
    const chatkit::SearchResult *result = m_search ? m_search->resultAt(row) : nullptr;
    if (!result)
        return;
    const auto [type, id] = chatkit::splitCid(result->channel ? result->channel->cid : result->message.cid);
    chatkit::runDetached(openResult(result->message, type, id, m_searchText), QStringLiteral("search result"));
}

QCoro::Task<> ChannelPageState::openResult(chatkit::Message message, QString type, QString id, QString highlight) {
    QPointer<ChannelPageState> self(this);
    try {
        QPointer<chatkit::Channel> channel = client()->channel(type, id);
        if (!channel->state())
            co_await channel->watch();
        if (self && channel && navigator())
            navigator()->replaceNamed(QStringLiteral("/channel_page"),
                                      QVariant::fromValue(ChannelPageArgs{channel, message, highlight}));
    } catch (const chatkit::ChatError &error) {
        if (self)
            showFailure(error.message());
    }
}

// --- mentions ---

void ChannelPageState::requestMentions(const QString &query) {
    const quint64 generation = ++m_mentionGeneration;
    if (query.isEmpty() && !m_mentionCandidates.isEmpty()) {
        m_mentionCandidates.clear();
        emit mentionCandidatesChanged();
    }
    if (client())
        chatkit::runDetached(fetchMentions(query, generation), QStringLiteral("mentions"));
}

QCoro::Task<> ChannelPageState::fetchMentions(QString query, quint64 generation) {
    QPointer<ChannelPageState> self(this);
    chatkit::Json filter = query.isEmpty() ? chatkit::Json::object()
                                           : chatkit::Json{{"name", {{"$autocomplete", query.toStdString()}}}};
    chatkit::QueryUsersOptions options;
    options.limit = 10;
    const QList<chatkit::UserPtr> users = co_await client()->queryUsers(filter, chatkit::Json::array(), options);
    if (!self || generation != m_mentionGeneration)
        co_return;  // a newer request wins
    m_mentionCandidates.clear();
    for (const chatkit::UserPtr &u : users)
        if (u && u->id != currentUserId())
            m_mentionCandidates << mentionCandidate(*u);
    emit mentionCandidatesChanged();
}

void ChannelPageState::chooseMention(const QString &userId, const QString &query) {
    chatkit::UserPtr user = insertMention(*m_input, client(), m_mentionCandidates, userId, query);
    if (!user)
        return;
    m_mentioned << user;
    m_mentionCandidates.clear();
    ++m_mentionGeneration;
    emit mentionCandidatesChanged();
}

// --- header avatar ---

void ChannelPageState::avatarTapped() {
    chatkit::ChannelState *state = channelState();
    Navigator *nav = navigator();
    if (!state || !nav)
        return;
    if (state->members().size() == 2 && state->isDistinct()) {
        for (const chatkit::Member &member : state->members())
            if (member.id() != currentUserId()) {
                chatkit::User other = member.user ? *member.user : chatkit::User{};
                other.id = member.id();
                chatkit::runDetached(showChatInfo(other), QStringLiteral("chat info"));
                return;
            }
        return;  // the other member is unknown: nothing to show
    }
    nav->pushNamed(QStringLiteral("/group_info_screen"));
}

QCoro::Task<> ChannelPageState::showChatInfo(chatkit::User other) {
    QPointer<ChannelPageState> self(this);
    QPointer<Navigator> nav = navigator();
    QPointer<PageRoute> ownRoute = m_scope ? m_scope->route() : nullptr;
    const QVariant result = co_await nav->pushNamedForResult(QStringLiteral("/chat_info_screen"), QVariant::fromValue(other));
    // "yes" from the chat info screen (the conversation was left or deleted) closes this page too.
    const bool yes = result.typeId() == QMetaType::Bool ? result.toBool() : result.toString() == QLatin1String("yes");
    if (self && nav && yes && ownRoute && nav->current() == ownRoute)
        nav->pop();
}

// --- pages of this conversation ---

void ChannelPageState::openThread(const QString &messageId) {
    const chatkit::Message *message = findMessage(messageId);
    // A reply also sent to the channel opens the thread it answers.
    if (message && message->isThreadReply())
        message = findMessage(message->parentId);
    if (message && navigator())
        navigator()->push(conversation_routes::thread(m_channel, *message));
}

void ChannelPageState::openPinnedMessages() {
    if (m_channel && navigator())
        navigator()->push(conversation_routes::pinnedMessages(m_channel));
}
