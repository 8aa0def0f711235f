#pragma once
// After a reconnect: brings every watched channel up to date, so that nothing sent while
// the socket was down is missing and nothing appears twice; then sends what waited in the
// outbox and announces the recovery.

#include "chatkit/core/timestamp.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

namespace chatkit {

class Channel;
class ClientContext;

class ChannelRecovery {
public:
    explicit ChannelRecovery(ClientContext &context) : m_context(context) {}

    // The socket is gone: remembers where each watched channel stands, the point its
    // recovery loads from. Kept through failed recoveries until one succeeds.
    void markLost();
    // Recovers on the open socket. Asked again while it runs (the socket was replaced
    // meanwhile), it starts over once the running attempt ends. A failed attempt is
    // retried after a pause while the same socket stays open; a lost socket leaves the
    // work to the next reconnect.
    QCoro::Task<> recover();

private:
    // Where a channel stood when the socket was lost: its newest delivered message.
    struct Mark {
        QString id;
        Timestamp at = 0;
    };
    // One pass over the watched channels on the socket `connectionId`; false when a call
    // failed or the socket changed under it.
    QCoro::Task<bool> recoverOnce(QString connectionId);
    QCoro::Task<> fillGap(Channel *channel, QString afterId, QString untilId);
    bool sameSocket(const QString &connectionId) const;

    ClientContext &m_context;
    QHash<QString, Mark> m_marks;
    bool m_marked = false;
    quint64 m_markedGeneration = 0;  // the connect the marks belong to
    bool m_running = false;
    bool m_asked = false;
};

}  // namespace chatkit
