#pragma once
// The channel scope of "/channel_page": loads the route's channel before the page shows
// it. A channel that is not followed yet is watched; a channel opened at a message that
// is not loaded is loaded around that message. Loading and failure are states the view
// shows (the failure with a Retry).

#include "screen_state.h"

#include "channel_page_args.h"

class ChannelScopeState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY routeChanged)
public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    using ScreenState::ScreenState;

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    chatkit::Channel *channel() const { return m_args.channel; }
    const ChannelPageArgs &args() const { return m_args; }
    bool openedAtMessage() const { return m_args.message.has_value(); }
    QString initialMessageId() const { return m_args.message ? m_args.message->id : QString(); }
    QString highlightText() const { return m_args.highlightText.value_or(QString()); }

    Q_INVOKABLE void retry();

signals:
    void statusChanged();

protected:
    void attached() override;

private:
    QCoro::Task<> load();
    void setStatus(Status status, QString error = {});
    // The channel's state follows the service and holds the opened message (when any).
    bool loaded() const;

    ChannelPageArgs m_args;
    Status m_status = Status::Loading;
    QString m_errorText;
};
