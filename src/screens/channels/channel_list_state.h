#pragma once
// The "Chats" tab: every channel the member belongs to, newest activity first as the
// service orders it, with the member's customer-service channel kept on top (not for
// staff), and a search over the messages of those channels that replaces the list while
// a search text is given (350 ms after the last keystroke). Back while searching ends the
// search and stays.

#include "screen_state.h"

#include "chatkit/client/channel.h"
#include "chatkit/controllers/channel_list_controller.h"
#include "chatkit/controllers/message_search_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>

class ChannelListPageState;

class ChannelListState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::ChannelListController *channels READ channels NOTIFY controllersChanged)
    Q_PROPERTY(chatkit::MessageSearchController *results READ results NOTIFY controllersChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    // The main page whose tab "Join Channels" switches.
    Q_PROPERTY(ChannelListPageState *page READ page WRITE setPage NOTIFY pageChanged)
public:
    static constexpr int kSearchDebounceMs = 350;
    static constexpr int kPageSize = 30;
    static constexpr int kSearchPageSize = 5;

    explicit ChannelListState(QObject *parent = nullptr);
    ~ChannelListState() override;

    chatkit::ChannelListController *channels() const { return m_channels; }
    chatkit::MessageSearchController *results() const { return m_results; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool isSearching() const { return m_isSearching; }
    ChannelListPageState *page() const { return m_page; }
    void setPage(ChannelListPageState *page);

    // Ends a search (text and results); true when there was one to end.
    Q_INVOKABLE bool back();
    Q_INVOKABLE void openChannel(chatkit::Channel *channel);
    Q_INVOKABLE void openResult(int row);
    Q_INVOKABLE void deleteChannel(chatkit::Channel *channel);
    Q_INVOKABLE void viewInfo(chatkit::Channel *channel);
    // Asks first; leaves only with the "leave-channel" capability.
    Q_INVOKABLE void leaveChannel(chatkit::Channel *channel);
    Q_INVOKABLE void joinChannels();
    // The share of the row's width that its actions take: more room with a delete action.
    Q_INVOKABLE double actionPaneShare(chatkit::Channel *channel) const;

    // The same as the invokables, awaitable (tests).
    QCoro::Task<> doOpenResult(int row);
    // Asks first; deletes only with the "delete-channel" capability. True when deleted.
    QCoro::Task<bool> doDeleteChannel(chatkit::Channel *channel);
    QCoro::Task<bool> doLeaveChannel(chatkit::Channel *channel);
    // The channel filter of this tab and of its search.
    chatkit::Json memberFilter() const;

signals:
    void controllersChanged();
    void searchTextChanged();
    void isSearchingChanged();
    void pageChanged();

protected:
    void attached() override;

private:
    void runSearch();
    void keepCustomerServiceOnTop();
    Navigator *navigator() const;

    QPointer<chatkit::ChannelListController> m_channels;
    QPointer<chatkit::MessageSearchController> m_results;
    QString m_searchText;
    bool m_isSearching = false;
    QTimer m_debounce;
    QPointer<ChannelListPageState> m_page;
    bool m_reordering = false;
};
