#pragma once
// The offline store of a chat client: what the client last knew of its channels, written
// as the state changes and read back at start, so that lists show before the network
// answers; and the outbox of messages not yet accepted by the service.

#include "chatkit/models/channel_data.h"
#include "chatkit/models/draft.h"

#include <QCoroTask>
#include <QObject>

namespace chatkit {

// One set of changes, applied together in order.
struct PersistenceBatch {
    QList<ChannelStateData> channelStates;  // whole channels: data, messages, members, reads
    QList<ChannelData> channels;            // channel data only
    QList<Message> messages;                // upserts (by id; cid from the message)
    QStringList deletedMessageIds;
    QList<Member> members;                  // upserts, with `cids` naming each one's channel
    QStringList memberCids;
    QList<QPair<QString, QString>> removedMembers;  // (cid, user id)
    QList<Read> reads;
    QStringList readCids;
    QList<UserPtr> users;
    QStringList deletedChannels;
    // Which channels (in order) answered a channel list query, by the query's key.
    struct QueryResult {
        QString key;
        QStringList cids;
        bool replace = true;  // a first page replaces; later pages append
    };
    QList<QueryResult> queries;
    QList<Message> outboxAdded;
    QStringList outboxRemoved;
    QList<Draft> drafts;           // upserts by channel and thread; an empty draft removes
    bool forgetDrafts = false;     // removes every draft before the upserts

    bool isEmpty() const;
    void append(PersistenceBatch &&other);
};

class PersistenceClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the store of one user; reads and writes need it.
    virtual QCoro::Task<> connect(QString userId) = 0;
    // Closes the store; `flush` deletes everything it holds first.
    virtual QCoro::Task<> disconnect(bool flush = false) = 0;
    virtual bool isConnected() const = 0;
    virtual QString userId() const = 0;

    // Applies changes later, off the user-interface thread, in the order given.
    virtual void write(PersistenceBatch batch) = 0;
    // Waits until every write so far is applied.
    virtual QCoro::Task<> flushWrites() = 0;

    // The channels a query key last answered, in order, each with up to `messageLimit`
    // newest messages.
    virtual QCoro::Task<QList<ChannelStateData>> channelStates(QString queryKey, int limit, int offset,
                                                               int messageLimit) = 0;
    virtual QCoro::Task<std::optional<ChannelStateData>> channelState(QString cid, int messageLimit) = 0;
    // Messages accepted locally but not yet by the service, oldest first.
    virtual QCoro::Task<QList<Message>> outbox() = 0;
    // Every draft of the user; a store that keeps none answers none.
    virtual QCoro::Task<QList<Draft>> drafts() { co_return {}; }
};

}  // namespace chatkit
