#pragma once
// One member of the soak's channel: a chat client with its offline store in a folder of
// its own, sending numbered messages one after the other (each accepted before the next
// goes, so the numbering is the service's order), and timing how long it takes to come
// back after each socket drop.

#include "chatkit/client/chat_client.h"
#include "chatkit/offline/sqlite_persistence_client.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct SideLogin {
    QString name;
    QString userId;
    QString token;
};

class SoakSide : public QObject {
    Q_OBJECT
public:
    SoakSide(SideLogin login, const QString &apiKey, chatkit::ChatClientOptions options);
    ~SoakSide() override;

    const SideLogin &login() const { return m_login; }
    chatkit::ChatClient &client() { return *m_client; }
    chatkit::Channel *channel() const { return m_channel; }
    QString storeDirectory() const { return m_dir.path(); }

    QCoro::Task<> connect();
    // Watches the channel (creating it with these members when it is new).
    QCoro::Task<> join(QString channelId, QStringList memberIds);

    // Sends numbered messages until stopSending(); the task ends once the last one is in.
    QCoro::Task<> sendLoop(int pauseMinMs, int pauseMaxMs);
    void stopSending() { m_sending = false; }
    // Ids of the messages the service accepted, in the order sent.
    const QStringList &sentIds() const { return m_sentIds; }
    // Messages that were never accepted (gave up after a long wait).
    int stuck() const { return m_stuck; }

    // A drop of this side's socket is about to be asked for: time its recovery.
    void expectRecovery();
    // The drop found no socket: nothing to wait for.
    void cancelRecovery() { m_awaiting = false; }
    bool recovering() const { return m_awaiting; }
    int recoveries() const { return m_recoveries; }
    qint64 longestRecoveryMs() const { return m_longestMs; }
    qint64 totalRecoveryMs() const { return m_totalMs; }

signals:
    void recovered();

private:
    QCoro::Task<bool> untilAccepted(QString messageId);
    void onRecovered();

    SideLogin m_login;
    QTemporaryDir m_dir;
    std::unique_ptr<chatkit::SqlitePersistenceClient> m_store;
    std::unique_ptr<chatkit::ChatClient> m_client;
    chatkit::Channel *m_channel = nullptr;
    bool m_sending = false;
    int m_number = 0;
    int m_stuck = 0;
    QStringList m_sentIds;
    bool m_awaiting = false;
    QElapsedTimer m_since;
    int m_recoveries = 0;
    qint64 m_longestMs = 0;
    qint64 m_totalMs = 0;
};
