#pragma once
// The kinds of hostile input, and a run of one kind: many attempts, a few at a time,
// for a bounded time and count, with what each got back tallied.

#include "raw_attempt.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>

#include <functional>
#include <random>
#include <vector>

// What the kinds need to know of the server.
struct Target {
    quint16 port = 0;
    QString apiKey;
    QString userId;  // a demo account the WebSocket kind connects as
    QString token;
    qint64 maxBodyBytes = 0;
    int requestTimeoutMs = 0;
    qint64 maxWebSocketMessageBytes = 0;
};

struct Kind {
    QString name;
    int concurrency = 8;
    int timeoutMs = 0;  // per attempt; 0 for idle connections
    // Outcomes that are a proper refusal (or a proper end) for this kind.
    QStringList expected;
    std::function<void(RawAttempt &, std::mt19937 &)> plan;
};

// Every kind, with attempts that wait at most `requestTimeoutMs` plus a margin for an answer.
std::vector<Kind> hostileKinds(const Target &target, int slowClients, int idleConnections);

class KindRun : public QObject {
    Q_OBJECT
public:
    KindRun(const Target &target, Kind kind, int seconds, int maxCount, quint32 seed, QObject *parent = nullptr);
    void start();

    const Kind &kind() const { return m_kind; }
    int tried() const { return m_tried; }
    const QMap<QString, int> &outcomes() const { return m_outcomes; }
    int unexpected() const;
    qint64 maxSentBytes() const { return m_maxSent; }

signals:
    void done();

private:
    void launch();
    void attemptFinished(RawAttempt *attempt);
    void finishIfDone();

    Target m_target;
    Kind m_kind;
    int m_seconds;
    int m_maxCount;
    std::mt19937 m_random;
    QElapsedTimer m_clock;
    int m_tried = 0;
    int m_running = 0;
    bool m_stopping = false;
    bool m_done = false;
    qint64 m_maxSent = 0;
    QMap<QString, int> m_outcomes;
    std::vector<RawAttempt *> m_idle;
};
