#pragma once
// The offline store in SQLite: one database file per user in a directory. Every write and
// read runs on one worker thread of its own, in the order they were asked for; the
// user-interface thread only hands over models and receives decoded ones.

#include "chatkit/offline/persistence_client.h"

#include <QThreadPool>

#include <memory>

namespace chatkit {

class SqlitePersistenceClient : public PersistenceClient {
    Q_OBJECT
public:
    // `directory` empty: the application's data location, folder "chat".
    explicit SqlitePersistenceClient(QString directory = {}, QObject *parent = nullptr);
    ~SqlitePersistenceClient() override;

    QCoro::Task<> connect(QString userId) override;
    QCoro::Task<> disconnect(bool flush = false) override;
    bool isConnected() const override { return m_connected; }
    QString userId() const override { return m_userId; }

    void write(PersistenceBatch batch) override;
    QCoro::Task<> flushWrites() override;

    QCoro::Task<QList<ChannelStateData>> channelStates(QString queryKey, int limit, int offset,
                                                       int messageLimit) override;
    QCoro::Task<std::optional<ChannelStateData>> channelState(QString cid, int messageLimit) override;
    QCoro::Task<QList<Message>> outbox() override;
    QCoro::Task<QList<Draft>> drafts() override;

    // The database file of a user in this store's directory.
    QString databasePath(const QString &userId) const;

private:
    struct Worker;

    QString m_directory;
    QString m_userId;
    bool m_connected = false;
    std::shared_ptr<Worker> m_worker;  // touched only on the pool's thread
    QThreadPool m_pool;
};

}  // namespace chatkit
