#pragma once
// The channel scope of "/channel_page": loads the route's channel before the page shows
// it. A channel that is not followed yet is watched; a channel opened at a message that
// is not loaded is loaded around that message. Loading and failure are states the view
// shows (the failure with a Retry).
//
// When the channel is first ready, the scope decides which page it holds: the thread of
// a message when the route was pushed to show one, or when the message to open is a
// thread reply whose parent is among the channel's loaded messages; else the channel page.

#include "screen_state.h"

#include "channel_page_args.h"

#include <functional>

class ChannelScopeState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(chatkit::Channel *channel READ channel NOTIFY routeChanged)
    Q_PROPERTY(bool showsThread READ showsThread NOTIFY statusChanged)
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

    // The message whose thread this scope shows, once decided; none for the channel page.
    const std::optional<chatkit::Message> &threadParent() const { return m_threadParent; }
    bool showsThread() const { return m_threadParent.has_value(); }

    Q_INVOKABLE void retry();
    // Runs `begin` once, as soon as the channel is ready (now when it is), unless
    // `context` went first.
    void whenReady(QObject *context, std::function<void()> begin);

signals:
    void statusChanged();

protected:
    void attached() override;

private:
    QCoro::Task<> load();
    void setStatus(Status status, QString error = {});
    // The channel's state follows the service and holds the opened message (when any).
    bool loaded() const;
    void decidePage();

    ChannelPageArgs m_args;
    Status m_status = Status::Loading;
    QString m_errorText;
    bool m_pageDecided = false;
    std::optional<chatkit::Message> m_threadParent;
};
