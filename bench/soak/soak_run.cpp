/*
 * Drives the soak. `run` connects both sides, creates the channel and starts both send loops, then
 * repeats `round` until the asked number of drops is reached or a member fails to come back. Each
 * round draws a fault from the seeded generator, arms it through m_control, drops the chosen
 * sockets and polls each side's recovering flag. Afterwards sending stops, faults are cleared and
 * convergence is awaited. `check` then compares every copy of the conversation with the ids each
 * side saw accepted, and `compare` adds into m_report, which `passed` and `text` judge.
 */
#include "soak_run.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/core/error.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>

#include <array>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Close codes a service or a proxy on the way may send; never 1000, which ends a session.
constexpr std::array kCloseCodes = {1001, 1011, 1012, 1013, 4000, 4001, 4100, 4999};
// HTTP statuses the devserver answers with in RecoveryFailures and RestBurst rounds; all of them
// are 5xx.
constexpr std::array kStatuses = {500, 502, 503, 504};

// The ids of `userId`'s messages in a list, in the list's order.
QStringList idsBy(const QList<chatkit::Message> &messages, const QString &userId) {
    // Messages without a user count for neither member, so they are in no list.
    QStringList ids;
    for (const chatkit::Message &m : messages)
        if (m.user && m.user->id == userId)
            ids.append(m.id);
    return ids;
}

QList<chatkit::Message> stateMessages(const chatkit::Channel *channel) {
    // A missing channel or state gives an empty list, which `compare` then reports as every
    // expected message lost.
    const chatkit::ChannelState *state = channel ? channel->state() : nullptr;
    return state ? state->messages().toList() : QList<chatkit::Message>();
}

}  // namespace

// `dropsAsked > 0` keeps a run from passing when no drop was asked at all, for example when
// `drops` is 0 or every drop found no socket.
bool SoakReport::passed() const {
    return dropsSurvived == dropsAsked && dropsAsked > 0 && stuckSends == 0 && lost == 0 && duplicated == 0 &&
           outOfOrder == 0 && findings.isEmpty();
}

QString SoakReport::text() const {
    QString faultList;
    // std::map yields the fault names sorted, so the list reads " abort 4, close 7," before the
    // chop.
    for (const auto &[name, count] : faults)
        faultList += QStringLiteral(" %1 %2,").arg(name).arg(count);
    // Removes the trailing comma; on an empty list, chop leaves the string empty.
    faultList.chop(1);
    // Each chained arg fills the lowest-numbered placeholder left, so the values land in %1 to %11
    // in order. The last one prints seconds with one decimal: 12345 ms gives "12.3".
    QString out = QStringLiteral(
                      "socket drops asked      %1\n"
                      "socket drops survived   %2\n"
                      "messages sent           %3 (not accepted: %4)\n"
                      "messages lost           %5 (over both states, both offline stores and the service)\n"
                      "messages duplicated     %6\n"
                      "copies out of order     %7\n"
                      "longest recovery        %8 ms (mean %9 ms)\n"
                      "rounds by fault        %10\n"
                      "run time                %11 s\n")
                      .arg(dropsAsked)
                      .arg(dropsSurvived)
                      .arg(messagesSent)
                      .arg(stuckSends)
                      .arg(lost)
                      .arg(duplicated)
                      .arg(outOfOrder)
                      .arg(longestRecoveryMs)
                      .arg(meanRecoveryMs)
                      .arg(faultList)
                      .arg(double(elapsedMs) / 1000.0, 0, 'f', 1);
    for (const QString &f : findings)
        out += QStringLiteral("FINDING: ") + f + QLatin1Char('\n');
    out += passed() ? QStringLiteral("PASSED\n") : QStringLiteral("FAILED\n");
    return out;
}

// m_random is seeded from settings.seed, so a seed repeats the same draws of faults, targets,
// codes and pauses. Each side's send pauses come from the global generator instead.
Soak::Soak(SoakSettings settings, QUrl baseUrl, QString apiKey, SideLogin a, SideLogin b)
    : m_settings(settings), m_baseUrl(baseUrl), m_apiKey(std::move(apiKey)), m_control(baseUrl),
      m_random(settings.seed) {
    chatkit::ChatClientOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(10);
    options.logLevel = settings.quiet ? chatkit::LogLevel::Severe : chatkit::LogLevel::Warning;
    // SoakSide takes its options by value, so each side gets its own copy of the same options.
    m_a = std::make_unique<SoakSide>(std::move(a), m_apiKey, options);
    m_b = std::make_unique<SoakSide>(std::move(b), m_apiKey, options);
}

// These names key m_report.faults and appear in the report; the final return is reached only by a
// value outside the enum.
QString Soak::faultName(Fault fault) {
    switch (fault) {
    case Fault::Close: return QStringLiteral("close");
    case Fault::Abort: return QStringLiteral("abort");
    case Fault::LostFrames: return QStringLiteral("lost-frames");
    case Fault::DelayedFrames: return QStringLiteral("delayed-frames");
    case Fault::RecoveryFailures: return QStringLiteral("recovery-5xx");
    case Fault::RestBurst: return QStringLiteral("rest-5xx-burst");
    }
    return {};
}

// The channel id carries the current epoch milliseconds, so each run starts in a new channel. Both
// members connect before either joins, and both joins pass both members.
QCoro::Task<SoakReport> Soak::run() {
    QElapsedTimer clock;
    clock.start();
    m_channelId = QStringLiteral("soak-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QStringList members = {m_a->login().userId, m_b->login().userId};
    co_await m_a->connect();
    co_await m_b->connect();
    co_await m_a->join(m_channelId, members);
    co_await m_b->join(m_channelId, members);

    // The loops pause 30 to 250 ms between messages. They are held here and awaited only after
    // stopSending, so messages keep flowing through every round.
    QCoro::Task<> sendingA = m_a->sendLoop(30, 250);
    QCoro::Task<> sendingB = m_b->sendLoop(30, 250);
    // dropsAsked counts each member's drop, and one round can ask two. With drops 30 and 29 asked,
    // a round on both members ends the loop at 31.
    for (int number = 0; m_report.dropsAsked < m_settings.drops; ++number) {
        const bool ok = co_await round(number);
        if (!ok)
            break;
        // Progress is printed after rounds 24, 49, 74 and so on.
        if (number % 25 == 24)
            qInfo().noquote() << QStringLiteral("%1 drops, %2 + %3 messages")
                                     .arg(m_report.dropsSurvived)
                                     .arg(m_a->sentIds().size())
                                     .arg(m_b->sentIds().size());
    }
    // Only clears each side's flag; a loop still finishes its current message, which can include
    // an untilAccepted wait of up to 120 s.
    m_a->stopSending();
    m_b->stopSending();
    co_await sendingA;
    co_await sendingB;
    // Leaves the devserver with no fault armed before convergence is awaited and the service is
    // read.
    co_await m_control.clear();
    m_report.messagesSent = int(m_a->sentIds().size() + m_b->sentIds().size());
    m_report.stuckSends = m_a->stuck() + m_b->stuck();
    const int recoveries = m_a->recoveries() + m_b->recoveries();
    m_report.longestRecoveryMs = std::max(m_a->longestRecoveryMs(), m_b->longestRecoveryMs());
    // Integer mean: 3 recoveries totalling 1000 ms give 333. No recoveries give 0 instead of a
    // division by zero.
    m_report.meanRecoveryMs = recoveries ? (m_a->totalRecoveryMs() + m_b->totalRecoveryMs()) / recoveries : 0;

    // A failed convergence is only recorded; `check` still runs, so the findings show which copies
    // fall short.
    if (!co_await waitForConvergence())
        m_report.findings.append(QStringLiteral("the two states did not converge within 60 s"));
    co_await check();
    m_report.elapsedMs = clock.elapsed();
    co_return m_report;
}

QCoro::Task<bool> Soak::round(int number) {
    // Mostly both members at once; every fourth round one of them alone.
    QList<SoakSide *> targets;
    // Rounds 0, 4, 8 and so on target A alone, rounds 1, 5, 9 and so on target B alone, and the
    // others target both.
    if (number % 4 != 1)
        targets.append(m_a.get());
    if (number % 4 != 0)
        targets.append(m_b.get());
    // bounded(6) yields 0 to 5, cast onto the six Fault values in their declared order.
    const auto fault = static_cast<Fault>(m_random.bounded(6));
    // Counted under its name before the fault acts, so rounds that end the run are counted too.
    ++m_report.faults[faultName(fault)];

    // Frames lost or held on their way as the socket dies: from some moment on, every
    // frame to the member is lost (a dead connection loses all that follows, never one
    // frame between others), or a few are held back, with what follows them, past the drop.
    if (fault == Fault::LostFrames || fault == Fault::DelayedFrames) {
        for (SoakSide *side : targets) {
            if (fault == Fault::LostFrames)
                co_await m_control.frames(side->login().userId, 100000, true, 0);
            else
                co_await m_control.frames(side->login().userId, bounded(1, 3), false, bounded(200, 1500));
        }
        // A pause of 50 to 400 ms lets messages meet the frame fault before the socket goes.
        co_await QCoro::sleepFor(std::chrono::milliseconds(bounded(50, 400)));
    }
    // Cuts the connection for Abort and for about half of the LostFrames rounds; the other rounds
    // close with the code drawn next.
    const bool abort = fault == Fault::Abort || (fault == Fault::LostFrames && m_random.bounded(2) == 0);
    // Drawn every round, even when the drop is an abort.
    const int code = kCloseCodes[m_random.bounded(int(kCloseCodes.size()))];
    QList<SoakSide *> dropped;
    for (SoakSide *side : targets) {
        // Set before the drop is asked, so the timer starts before the socket goes and a fast
        // connectionRecovered still finds the side awaiting.
        side->expectRecovery();
        const int sockets = co_await m_control.drop(side->login().userId, code, abort);
        // Zero sockets means nothing was dropped, so the side is neither waited for nor counted in
        // dropsAsked.
        if (sockets == 0) {
            side->cancelRecovery();  // still on its way back from an earlier drop
            continue;
        }
        dropped.append(side);
        ++m_report.dropsAsked;
    }
    // The new sockets get every frame again.
    if (fault == Fault::LostFrames)
        co_await m_control.clear();
    // REST calls fail while the members come back: the recovery query alone, or every
    // channel call (sends too) for a few answers.
    const int status = kStatuses[m_random.bounded(int(kStatuses.size()))];
    if (fault == Fault::RecoveryFailures)
        co_await m_control.restFailures(bounded(1, 3), status, QString(), QStringLiteral("/channels"));
    else if (fault == Fault::RestBurst)
        co_await m_control.restFailures(bounded(2, 6), status, QStringLiteral("/channels"), QString());

    // Waits only for the sides actually dropped; with none, it returns true at once and adds
    // nothing.
    const bool back = co_await waitForRecovery(dropped);
    // Counted only when every dropped side is back. A timeout makes round return false, which ends
    // the run's loop.
    if (back)
        m_report.dropsSurvived += int(dropped.size());
    // Clears whatever fault is still armed, such as REST failures or held frames, before the next
    // round draws its own.
    co_await m_control.clear();
    // A gap of 0 to 100 ms before the next round.
    co_await QCoro::sleepFor(std::chrono::milliseconds(bounded(0, 100)));
    co_return back;
}

// Polls every 20 ms the flag that SoakSide::onRecovered clears, until no side is pending or
// recoveryLimitMs has passed.
QCoro::Task<bool> Soak::waitForRecovery(QList<SoakSide *> sides) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool pending = false;
        for (SoakSide *side : sides) {
            if (side->recovering())
                pending = true;
        }
        if (!pending)
            break;
        // The limit is checked only after a pending pass, so a side that returned by this poll is
        // not reported. On timeout, each side still recovering gets its own finding.
        if (waited.elapsed() > m_settings.recoveryLimitMs) {
            for (SoakSide *side : sides)
                if (side->recovering())
                    m_report.findings.append(QStringLiteral("%1 did not recover within %2 ms")
                                                 .arg(side->login().name)
                                                 .arg(m_settings.recoveryLimitMs));
            co_return false;
        }
        co_await QCoro::sleepFor(20ms);
    }
    co_return true;
}

// Frames still held back may arrive a moment after the last round: wait until each member
// shows every message of the other, or for a minute.
QCoro::Task<bool> Soak::waitForConvergence() {
    // Compares counts, not ids. Duplicates can satisfy it, and `check` then reports them. The send
    // loops have ended by now, so sentIds no longer grow.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        const QStringList inA = idsBy(stateMessages(m_a->channel()), m_b->login().userId);
        const QStringList inB = idsBy(stateMessages(m_b->channel()), m_a->login().userId);
        if (inA.size() >= m_b->sentIds().size() && inB.size() >= m_a->sentIds().size())
            co_return true;
        co_await QCoro::sleepFor(100ms);
    }
    co_return false;
}

// Counts each id's appearances in `seen`, then derives lost, duplicated, order and unknown. For
// expected [a,b,c] and seen [b,a,a,x]: c is lost, a is duplicated once, the order [b,a] differs
// from [a,b], and x is one unknown.
void Soak::compare(const QString &copy, const QStringList &expected, const QStringList &seen) {
    QHash<QString, int> counts;
    for (const QString &id : seen)
        ++counts[id];
    int lost = 0;
    int duplicated = 0;
    for (const QString &id : expected)
        if (!counts.contains(id))
            ++lost;
    // Sums the extra copies of every id in `seen`, unknown ids included.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        duplicated += it.value() - 1;
    // Order: the sent messages as this copy lists them (first appearance of each).
    QStringList order;
    QSet<QString> wanted(expected.cbegin(), expected.cend());
    QSet<QString> placed;
    for (const QString &id : seen)
        if (wanted.contains(id) && !placed.contains(id)) {
            placed.insert(id);
            order.append(id);
        }
    // Expected ids filtered to the ones present, so a lost message does not also count as
    // disorder.
    QStringList expectedPresent;
    for (const QString &id : expected)
        if (placed.contains(id))
            expectedPresent.append(id);
    const bool ordered = order == expectedPresent;
    // Seen entries minus the extra copies minus the expected ids found; this leaves the distinct
    // unknown ids. For the example above: 4 - 1 - (3 - 1) = 1.
    const int extra = int(seen.size()) - duplicated - int(expected.size() - lost);
    QStringList missing;  // by number in the sending order, for finding them in the log
    // 1-based positions in the sending order, capped at the first 10 missing.
    for (qsizetype i = 0; i < expected.size() && missing.size() < 10; ++i)
        if (!counts.contains(expected[i]))
            missing.append(QString::number(i + 1));
    m_report.lost += lost;
    m_report.duplicated += duplicated;
    // Counts copies that are out of order, not messages.
    if (!ordered)
        ++m_report.outOfOrder;
    if (lost || duplicated || !ordered || extra)
        m_report.findings.append(QStringLiteral("%1: %2 expected, %3 listed, %4 lost (#%8), %5 duplicated, %6 unknown%7")
                                     .arg(copy)
                                     .arg(expected.size())
                                     .arg(seen.size())
                                     .arg(lost)
                                     .arg(duplicated)
                                     .arg(extra)
                                     .arg(ordered ? QString() : QStringLiteral(", out of order"))
                                     .arg(missing.join(QLatin1Char(','))));
}

QCoro::Task<> Soak::check() {
    // Each member's state is checked for the other member's messages, against that member's
    // sentIds.
    const QString aId = m_a->login().userId;
    const QString bId = m_b->login().userId;
    compare(QStringLiteral("%1's channel state").arg(m_a->login().name), m_b->sentIds(),
            idsBy(stateMessages(m_a->channel()), bId));
    compare(QStringLiteral("%1's channel state").arg(m_b->login().name), m_a->sentIds(),
            idsBy(stateMessages(m_b->channel()), aId));

    // The service's record, read past the clients.
    const ServiceLogin login{m_apiKey, aId, m_a->login().token};
    // Read with A's credentials, for the whole channel.
    const auto stored = co_await m_control.storedMessages(login, QStringLiteral("messaging"), m_channelId);
    QStringList storedA;
    QStringList storedB;
    // Every id not by A goes to B's list, so a message by anyone else would show as unknown in B's
    // comparison.
    for (const auto &[id, user] : stored)
        (user == aId ? storedA : storedB).append(id);
    compare(QStringLiteral("the service (%1's messages)").arg(m_a->login().name), m_a->sentIds(), storedA);
    compare(QStringLiteral("the service (%1's messages)").arg(m_b->login().name), m_b->sentIds(), storedB);

    // The offline stores as the next run of each member would read them.
    const QString cid = QStringLiteral("messaging:") + m_channelId;
    const std::array<SoakSide *, 2> sides = {m_a.get(), m_b.get()};
    for (SoakSide *side : sides) {
        SoakSide *other = side == m_a.get() ? m_b.get() : m_a.get();
        // The side's client is disconnected first, then a new SqlitePersistenceClient opens the
        // same folder, as a next run of that member would.
        co_await side->client().disconnectUser();
        chatkit::SqlitePersistenceClient reopened(side->storeDirectory());
        co_await reopened.connect(side->login().userId);
        // 1 << 30 (1073741824) is passed as the bound, far more than the run could send.
        const std::optional<chatkit::ChannelStateData> data = co_await reopened.channelState(cid, 1 << 30);
        QStringList seen;
        // No stored state leaves `seen` empty, so every message of the other member counts as
        // lost.
        if (data)
            seen = idsBy(data->messages, other->login().userId);
        compare(QStringLiteral("%1's offline store").arg(side->login().name), other->sentIds(), seen);
        co_await reopened.disconnect(false);
    }
}
