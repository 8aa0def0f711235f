#pragma once
// The normal client that keeps chatting while the hostile input runs: a message over REST
// every interval, each expected back as an event on its WebSocket. It times every answer.

#include "devserver_fixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

struct ChatStats {
    int ok = 0;
    int failed = 0;
    qint64 longestWaitMs = 0;
    QStringList failures;  // the first few, for the report
    void add(const ChatStats &other);
};

class NormalClient : public QObject {
    Q_OBJECT
public:
    NormalClient(DevServerFixture &server, int intervalMs, int limitMs);
    // Signs in, makes the channel and connects its WebSocket; false with a reason.
    bool setUp(QString *error);
    void start();
    void stop();
    // What happened since the last call.
    ChatStats take();

private:
    void tick();
    void sendMessage();
    void openSocket();
    void watch();
    void fail(const QString &why);
    void answered(qint64 waitMs);

    DevServerFixture &m_server;
    int m_intervalMs;
    int m_limitMs;
    QString m_userId;
    QByteArray m_token;
    QString m_connectionId;
    QNetworkAccessManager m_network;
    QWebSocket m_socket;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_sentAt = -1;  // the REST call in flight, -1 when none
    int m_next = 0;
    QHash<QString, qint64> m_awaitingEvent;  // message text -> when sent
    bool m_stopped = false;
    bool m_watching = false;
    ChatStats m_stats;
};
