#pragma once
// The channel page: one conversation with its display modes, the filters that hide
// deleted and shadowed messages from ordinary members, the composer rules of the
// channel's "session_permission", search within the conversation, the header, and the
// moderation actions of each message's menu. It reads the channel from its channel scope.

#include "channel_messages_model.h"
#include "channel_scope_state.h"

#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/controllers/message_search_controller.h"

#include <QPointer>
#include <QTimer>

class AppLocalizations;
class ChannelAttachmentsState;
class Dialogs;
class Navigator;

class ChannelPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelScopeState *channelScope READ channelScope WRITE setChannelScope NOTIFY channelScopeChanged)
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY channelScopeChanged)
    Q_PROPERTY(ChannelMessagesModel *messages READ messages NOTIFY channelScopeChanged)
    Q_PROPERTY(chatkit::MessageInputController *input READ input CONSTANT)
    Q_PROPERTY(ChannelAttachmentsState *attachments READ attachments CONSTANT)
    Q_PROPERTY(bool openedAtMessage READ openedAtMessage NOTIFY channelScopeChanged)
    Q_PROPERTY(QString highlightText READ highlightText NOTIFY channelScopeChanged)
    Q_PROPERTY(QString initialMessageId READ initialMessageId NOTIFY channelScopeChanged)

    Q_PROPERTY(MessageDisplayMode displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)
    Q_PROPERTY(QString displayModeIcon READ displayModeIcon NOTIFY displayModeChanged)

    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)

    Q_PROPERTY(ComposerCase composerCase READ composerCase NOTIFY composerChanged)
    Q_PROPERTY(bool sendPermissionMissing READ sendPermissionMissing NOTIFY composerChanged)
    Q_PROPERTY(bool canDeleteAnyMessage READ canDeleteAnyMessage NOTIFY composerChanged)
    Q_PROPERTY(bool mayModerate READ mayModerate NOTIFY composerChanged)
    Q_PROPERTY(QString editingMessageId READ editingMessageId NOTIFY editingChanged)
    Q_PROPERTY(QString editingText READ editingText NOTIFY editingChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(chatkit::MessageSearchController *searchResults READ searchResults NOTIFY isSearchingChanged)

    Q_PROPERTY(QVariantList mentionCandidates READ mentionCandidates NOTIFY mentionCandidatesChanged)

    Q_PROPERTY(int unreadAtOpen READ unreadAtOpen NOTIFY channelScopeChanged)
    Q_PROPERTY(bool showJumpToUnread READ showJumpToUnread NOTIFY showJumpToUnreadChanged)
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
    Q_PROPERTY(bool hasNewerMessages READ hasNewerMessages NOTIFY messageWindowChanged)
    Q_PROPERTY(bool acceptsFiles READ acceptsFiles NOTIFY composerChanged)

public:
    enum class MessageDisplayMode { Normal, AdminBolder, AdminOnly };
    Q_ENUM(MessageDisplayMode)
    // What takes the composer's place.
    enum class ComposerCase { NoPermission, JoinGroup, Composer };
    Q_ENUM(ComposerCase)

    static constexpr int kSearchDebounceMs = 350;
    static constexpr int kSearchPageSize = 5;
    static constexpr int kFollowOpenedMs = 2000;
    // The newest message must stay shown this long before the channel is marked read, so
    // that scrolling past the bottom sends nothing and a burst of messages sends once.
    static constexpr int kMarkReadDelayMs = 400;

    explicit ChannelPageState(QObject *parent = nullptr);
    ~ChannelPageState() override;

    ChannelScopeState *channelScope() const { return m_scope; }
    void setChannelScope(ChannelScopeState *scope);
    chatkit::Channel *channel() const { return m_channel; }
    ChannelMessagesModel *messages() const { return m_messages; }
    chatkit::MessageInputController *input() const { return m_input; }
    ChannelAttachmentsState *attachments() const { return m_attachments; }
    bool openedAtMessage() const { return m_scope && m_scope->openedAtMessage(); }
    QString highlightText() const { return m_scope ? m_scope->highlightText() : QString(); }
    QString initialMessageId() const { return m_scope ? m_scope->initialMessageId() : QString(); }

    MessageDisplayMode displayMode() const { return m_mode; }
    void setDisplayMode(MessageDisplayMode mode);
    // "MessageDisplayMode.adminBolder" and so on.
    static QString displayModeText(MessageDisplayMode mode);
    QString displayModeIcon() const;
    Q_INVOKABLE void cycleDisplayMode();

    QString title() const { return titleOf(m_channel); }
    // The conversation's name as its pages show it.
    static QString titleOf(const chatkit::Channel *channel);
    QString subtitle() const;

    ComposerCase composerCase() const { return composerCaseIn(m_channel); }
    bool sendPermissionMissing() const { return sendPermissionMissingIn(m_channel); }
    bool canDeleteAnyMessage() const { return m_canDeleteAnyMessage; }
    bool mayModerate() const { return mayModerateIn(m_channel); }
    bool siteAdmin() const { return isSiteAdmin(client()); }

    // The rules of writing in a channel, shared by every composer of its conversation
    // (the channel page's and its threads'), for the channel's current user.
    static bool isSiteAdmin(const chatkit::ChatClient *client);
    static ComposerCase composerCaseIn(const chatkit::Channel *channel);
    // The composer shows although the capabilities lack "send-message" (a ban, a frozen channel).
    static bool sendPermissionMissingIn(const chatkit::Channel *channel);
    static bool mayModerateIn(const chatkit::Channel *channel);
    // Whether the current user is banned here (in the channel or on the service); none
    // while their member or user record is unknown.
    static std::optional<bool> bannedIn(const chatkit::Channel *channel);
    // Reads the current user's capabilities here again (after a ban was lifted).
    static QCoro::Task<> requeryCapabilities(QPointer<chatkit::Channel> channel);
    // The message as the channel takes it under its "session_permission".
    static chatkit::Message sentUnderSessionPermission(chatkit::Message message, const chatkit::Channel *channel);
    bool showsEmail() const { return siteAdmin(); }
    const MembersMap &membersMap() const { return m_members; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool isSearching() const { return m_isSearching; }
    chatkit::MessageSearchController *searchResults() const { return m_search; }
    // Opens a search result: this page is replaced by the result's channel at the result,
    // with the search text highlighted.
    Q_INVOKABLE void openSearchResult(int row);
    // A tap on a highlighted search term searches for it.
    Q_INVOKABLE void searchFor(const QString &text);

    // Sends what the composer holds (or saves the edit under way); the composer keeps the focus.
    Q_INVOKABLE void send();
    // The message the channel would get now (or the edit it would take), after the
    // send-time rules.
    chatkit::Message shadowedIfRestricted(chatkit::Message message) const {
        return sentUnderSessionPermission(std::move(message), m_channel);
    }
    Q_INVOKABLE void reply(const QString &messageId);
    Q_INVOKABLE void joinGroup();
    Q_INVOKABLE void textEdited();
    // Edits: Up in an empty composer edits the newest own message.
    Q_INVOKABLE bool editLastOwnMessage();
    Q_INVOKABLE void startEdit(const QString &messageId);
    Q_INVOKABLE void cancelEdit();
    QString editingMessageId() const { return m_input->editedMessageId(); }
    // The text of the message under edit, as sent.
    QString editingText() const;
    Q_INVOKABLE void retry(const QString &messageId);
    // A link in a message: the highlighted search term searches for it; web and mail
    // addresses open outside; other schemes (files, custom handlers) are refused.
    Q_INVOKABLE void openLink(const QString &link);

    // Mention suggestions among all users of the service; the latest request wins.
    Q_INVOKABLE void requestMentions(const QString &query);
    Q_INVOKABLE void chooseMention(const QString &userId, const QString &query);
    QVariantList mentionCandidates() const { return m_mentionCandidates; }

    Q_INVOKABLE void avatarTapped();
    // Pushes the thread of a message of this channel, in this channel's scope.
    Q_INVOKABLE void openThread(const QString &messageId);
    // Pushes the channel's pinned messages.
    Q_INVOKABLE void openPinnedMessages();
    Q_INVOKABLE void loadOlder();
    // Loads the messages after the loaded ones, when the list shows another part of the
    // history than the newest.
    Q_INVOKABLE void loadNewer();
    bool hasNewerMessages() const;
    // Brings the newest messages into the list (loading them when another part of the
    // history is loaded), then asks the view to show row 0.
    Q_INVOKABLE void showNewest();

    // --- reading ---

    // Unread messages when the page opened; their first one carries the list's marker.
    int unreadAtOpen() const { return m_unreadAtOpen; }
    // The first unread message is out of view and the reader has not reached it yet.
    bool showJumpToUnread() const { return m_showJumpToUnread; }
    // Shows the first unread message, loading the messages around it when needed.
    Q_INVOKABLE void jumpToFirstUnread();
    // What the list shows (row 0 the newest): the newest and oldest rows in view, -1 for
    // none. Reported by the view as it scrolls.
    Q_INVOKABLE void setVisibleRows(int newestRow, int oldestRow);
    // Whether the bottom of the list (its newest row) is in view.
    Q_INVOKABLE void setBottomVisible(bool visible);
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    // A mark-read is waiting for its delay or on its way to the service.
    bool markReadPending() const { return m_markReadDelay.isActive() || m_markingRead; }

    // --- files ---

    // Files are taken while the composer is shown.
    bool acceptsFiles() const;
    // Files the member adds (dropped, picked, captured: paths or "file:" URLs) become
    // attachments as far as the limits allow; `type` forces their attachment type. The
    // page's attachments tell why a file was refused. Returns the refusals.
    Q_INVOKABLE QStringList addFiles(const QStringList &pathsOrUrls, const QString &type = {});

    // The menu of a message: the kit's own entries then the moderation actions, as maps
    // {"key", "label", "icon", "color", "destructive"}.
    Q_INVOKABLE QVariantList messageActions(const QString &messageId) const;
    // Closes the menu, then acts (asking first where the action needs it).
    Q_INVOKABLE void runMessageAction(const QString &messageId, const QString &key);

    // The menu's reaction: the user's own reaction of `type` is taken back, else given.
    static QCoro::Task<> toggleReaction(QPointer<chatkit::Channel> channel, chatkit::Message message, QString type);

    // Menu actions still running.
    int runningActions() const { return m_runningActions; }

signals:
    void channelScopeChanged();
    void displayModeChanged();
    void headerChanged();
    void composerChanged();
    void editingChanged();
    void searchTextChanged();
    void isSearchingChanged();
    void mentionCandidatesChanged();
    void showJumpToUnreadChanged();
    void windowActiveChanged();
    void messageWindowChanged();
    // For the view.
    void focusComposer();
    void closeContextMenu();
    void copyRequested(const QString &text);
    // While the page follows the opened message: keep this row in view.
    void keepInView(int row);
    // Bring this row into view (a jump the reader asked for).
    void showRow(int row);
    void actionFinished();

private:
    void begin();
    chatkit::ChatClient *client() const;
    Dialogs *dialogs() const;
    Navigator *navigator() const;
    // The run's texts, from the page's scope; none without one.
    const AppLocalizations *texts() const;
    QString currentUserId() const;
    chatkit::ChannelState *channelState() const;
    const chatkit::Message *findMessage(const QString &id) const;

    bool accepts(const chatkit::Message &message) const;
    MessageFilterContext filterContext() const;
    void rebuildMembers();
    void refreshDecoration();
    void refreshPermissions();
    void followOpenedMessage();
    void beginReading();
    bool shouldMarkRead() const;
    void considerMarkRead();
    QCoro::Task<> markReadNow();
    void refreshJumpToUnread();
    QCoro::Task<> loadFirstUnread();
    QCoro::Task<> loadNewest();

    void runSearch();
    QCoro::Task<> reloadSearch();
    QCoro::Task<> openResult(chatkit::Message message, QString type, QString id, QString highlight);

    QCoro::Task<> sendNow();
    QCoro::Task<> retryNow(QString messageId);
    QCoro::Task<> joinNow();
    QCoro::Task<> keystroke();
    QCoro::Task<> fetchMentions(QString query, quint64 generation);
    QCoro::Task<> showChatInfo(chatkit::User other);
    QCoro::Task<> act(QString messageId, QString key);
    QCoro::Task<> messageAuthor(chatkit::User author);
    QCoro::Task<bool> confirm(const QString &title, const QString &question, const QString &confirmText);
    void showFailure(const QString &message);

    QPointer<ChannelScopeState> m_scope;
    QPointer<chatkit::Channel> m_channel;
    ChannelMessagesModel *m_messages = nullptr;
    chatkit::MessageInputController *m_input;
    ChannelAttachmentsState *m_attachments;
    MessageDisplayMode m_mode = MessageDisplayMode::AdminBolder;
    MembersMap m_members;
    bool m_canDeleteAnyMessage = false;
    // "send-message" was taken from the capabilities because of a ban (and only then is
    // it given back).
    bool m_sendRemovedByBan = false;
    bool m_refreshing = false;

    QString m_searchText;
    bool m_isSearching = false;
    QTimer m_searchDebounce;
    chatkit::MessageSearchController *m_search = nullptr;

    QTimer m_followEnd;
    bool m_following = false;

    quint64 m_mentionGeneration = 0;
    QVariantList m_mentionCandidates;
    QList<chatkit::UserPtr> m_mentioned;
    int m_runningActions = 0;

    int m_unreadAtOpen = 0;
    QString m_lastReadMessageId;
    bool m_unreadReached = false;
    bool m_showJumpToUnread = false;
    bool m_loadingWindow = false;
    int m_visibleNewest = -1;
    int m_visibleOldest = -1;
    bool m_bottomVisible = false;
    bool m_windowActive = false;
    QTimer m_markReadDelay;
    bool m_markingRead = false;
    QList<QMetaObject::Connection> m_connections;
};
