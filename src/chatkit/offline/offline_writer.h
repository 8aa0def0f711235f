#pragma once
// Feeds a client's state changes to its offline store: changes are collected and handed
// over together a moment later, so that a burst of events costs one write.

#include "chatkit/models/event.h"
#include "chatkit/offline/persistence_client.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace chatkit {

class ChannelState;

class OfflineWriter : public QObject {
    Q_OBJECT
public:
    explicit OfflineWriter(PersistenceClient *store, QObject *parent = nullptr);

    PersistenceClient *store() const { return m_store; }
    bool isActive() const { return m_store && m_store->isConnected(); }

    void channelStates(const QList<ChannelStateData> &states);
    void queryResult(const QString &key, const QStringList &cids, bool replace);
    void message(const Message &message);
    void outboxAdd(const Message &message);
    void outboxRemove(const QString &messageId);
    // What an event changed in `state` (may be null for events of unknown channels).
    void event(const Event &event, const ChannelState *state);

    // Hands everything collected so far to the store now.
    void flush();

private:
    void schedule();

    QPointer<PersistenceClient> m_store;
    PersistenceBatch m_pending;
    QTimer m_timer;
};

// The key under which a channel list query's answer is stored: the same filter and sort
// give the same key.
QString queryKey(const Json &filter, const Json &sort);

}  // namespace chatkit
