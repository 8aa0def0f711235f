#pragma once
// The "Channels" tab: every public channel, member or not, in the service's order. For
// an ordinary member the customer-service channel comes first; when the member has none
// yet, one is made on this device (the member and every customer-service user) and the
// service creates it when the member opens it. Tapping a channel the member does not
// belong to opens the join page.

#include "screen_state.h"

#include "chatkit/client/channel.h"
#include "chatkit/controllers/channel_list_controller.h"

#include <QCoroTask>
#include <QPointer>

class PublicChannelListState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(chatkit::ChannelListController *channels READ channels NOTIFY controllersChanged)
    Q_PROPERTY(chatkit::Channel *helpChannel READ helpChannel NOTIFY helpChannelChanged)
public:
    static constexpr int kPageSize = 30;

    explicit PublicChannelListState(QObject *parent = nullptr);
    ~PublicChannelListState() override;

    chatkit::ChannelListController *channels() const { return m_channels; }
    chatkit::Channel *helpChannel() const { return m_helpChannel; }
    bool helpChannelRequested() const { return m_helpChannelRequested; }

    Q_INVOKABLE void openChannel(chatkit::Channel *channel);
    // The row's badge: "Pro" for a channel with a join link.
    Q_INVOKABLE QString badgeFor(chatkit::Channel *channel) const;

    // Makes the local customer-service channel (tests await it).
    QCoro::Task<> createHelpChannel();

signals:
    void controllersChanged();
    void helpChannelChanged();

protected:
    void attached() override;

private:
    void keepCustomerServiceFirst();
    Navigator *navigator() const;

    QPointer<chatkit::ChannelListController> m_channels;
    QPointer<chatkit::Channel> m_helpChannel;
    bool m_helpChannelRequested = false;
    bool m_helpChannelPending = false;
    bool m_reordering = false;
};
