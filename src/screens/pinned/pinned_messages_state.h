#pragma once
// The messages pinned in one channel, oldest first, page by page; a tap opens the
// conversation at the pinned message on top of this screen. Its route's arguments name
// the channel.

#include "screen_state.h"

#include "chatkit/controllers/message_search_controller.h"

#include <QPointer>
#include <QSortFilterProxyModel>

class PinnedMessagesState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::MessageSearchController *results READ results NOTIFY resultsChanged)
    // The results this reader may see (the channel page's filter): what the list shows.
    Q_PROPERTY(QAbstractItemModel *shown READ shown NOTIFY resultsChanged)
public:
    static constexpr int kPageSize = 20;

    using ScreenState::ScreenState;

    // Made when the screen starts, with the first load under way.
    chatkit::MessageSearchController *results() const { return m_results; }
    QAbstractItemModel *shown() const { return m_shown; }

    // Opens "/channel_page" at the pinned message of shown `row` (watching its channel first
    // when the channel has no state yet).
    Q_INVOKABLE void openResult(int row);
    // The search's filters and order, for the service.
    static chatkit::Json channelFilter(const QString &cid);
    static chatkit::Json messageFilter();
    static chatkit::Json sort();

signals:
    void resultsChanged();

protected:
    void attached() override;

private:
    QCoro::Task<> open(chatkit::Message message, QString type, QString id);

    QPointer<chatkit::Channel> m_channel;
    chatkit::MessageSearchController *m_results = nullptr;
    QSortFilterProxyModel *m_shown = nullptr;
};
