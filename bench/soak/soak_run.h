#pragma once
// The soak: two members of one channel exchange numbered messages while their sockets
// are dropped again and again in every way the devserver can (close codes other than
// 1000, cut connections, lost and delayed frames, failing REST calls, the recovery query
// among them). Then every copy of the conversation is checked: each member's channel
// state and offline store, and the service's own record.

#include "fault_control.h"
#include "soak_side.h"

#include <QCoroTask>
#include <QRandomGenerator>

#include <map>
#include <memory>

struct SoakSettings {
    int drops = 30;        // socket drops to survive (each member's count separately)
    quint32 seed = 1;      // the faults' sequence
    bool quiet = false;    // the clients log only severe problems
    int recoveryLimitMs = 90000;  // a member not back within this is a failure
};

// The figures the soak reports; `passed` when nothing was lost, duplicated or out of order.
struct SoakReport {
    int dropsAsked = 0;
    int dropsSurvived = 0;
    int messagesSent = 0;
    int stuckSends = 0;
    int lost = 0;          // over every copy: both states, both stores, the service
    int duplicated = 0;
    int outOfOrder = 0;    // copies whose order differs from the sending order
    qint64 longestRecoveryMs = 0;
    qint64 meanRecoveryMs = 0;
    qint64 elapsedMs = 0;
    std::map<QString, int> faults;  // rounds by kind of fault
    QStringList findings;           // one line per copy that is not exact
    bool passed() const;
    QString text() const;
};

class Soak {
public:
    Soak(SoakSettings settings, QUrl baseUrl, QString apiKey, SideLogin a, SideLogin b);

    QCoro::Task<SoakReport> run();

private:
    enum class Fault { Close, Abort, LostFrames, DelayedFrames, RecoveryFailures, RestBurst };
    static QString faultName(Fault fault);

    QCoro::Task<bool> round(int number);
    QCoro::Task<bool> waitForRecovery(QList<SoakSide *> sides);
    QCoro::Task<bool> waitForConvergence();
    QCoro::Task<> check();
    void compare(const QString &copy, const QStringList &expected, const QStringList &seen);
    int bounded(int low, int high) { return int(m_random.bounded(low, high + 1)); }

    SoakSettings m_settings;
    QUrl m_baseUrl;
    QString m_apiKey;
    FaultControl m_control;
    QRandomGenerator m_random;
    std::unique_ptr<SoakSide> m_a;
    std::unique_ptr<SoakSide> m_b;
    QString m_channelId;
    SoakReport m_report;
};
