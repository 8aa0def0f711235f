#pragma once
// After a reconnect: brings every watched channel up to date, so that nothing sent while
// the socket was down is missing and nothing appears twice; then sends what waited in the
// outbox and announces the recovery.

#include <QCoroTask>
#include <QString>

namespace chatkit {

class Channel;
class ClientContext;

class ChannelRecovery {
public:
    explicit ChannelRecovery(ClientContext &context) : m_context(context) {}

    // Does nothing while a recovery runs; a failed one waits for the next reconnect.
    QCoro::Task<> recover();

private:
    QCoro::Task<> fillGap(Channel *channel, QString afterId, QString untilId);

    ClientContext &m_context;
    bool m_running = false;
};

}  // namespace chatkit
