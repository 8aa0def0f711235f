#pragma once
// Keeps the chat connection open for a while after the program goes away (hidden or
// suspended), then closes it until the program is back; coming back reconnects and
// recovers what was missed. Losing focus to another window does not count as away.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace chatkit {

class ChatClient;

class BackgroundKeepAlive : public QObject {
    Q_OBJECT
public:
    BackgroundKeepAlive(ChatClient *client, std::chrono::milliseconds keepAlive, QObject *parent = nullptr);

    // Follows the application's state (QGuiApplication::applicationStateChanged).
    void setApplicationState(Qt::ApplicationState state);
    bool counting() const { return m_timer.isActive(); }

private:
    QPointer<ChatClient> m_client;
    QTimer m_timer;
};

}  // namespace chatkit
