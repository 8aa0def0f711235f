#pragma once
// A progress from 0 to 1 over a duration, read off a clock, that can be started forward
// from where it is and given a new duration while it runs (the rest then takes the new
// duration's share).

#include <QtGlobal>

class SplashAnimation {
public:
    explicit SplashAnimation(qint64 durationMs) : m_durationMs(qMax<qint64>(0, durationMs)) {}

    qint64 durationMs() const { return m_durationMs; }
    bool running() const { return m_running; }
    bool completed(qint64 nowMs) const { return progress(nowMs) >= 1.0; }

    double progress(qint64 nowMs) const {
        if (!m_running)
            return m_from;
        if (m_durationMs <= 0)
            return 1.0;
        return qMin(1.0, m_from + double(nowMs - m_startedMs) / double(m_durationMs));
    }

    void forward(qint64 nowMs) {
        m_from = progress(nowMs);
        m_startedMs = nowMs;
        m_running = true;
    }

    void setDuration(qint64 durationMs, qint64 nowMs) {
        m_from = progress(nowMs);
        m_startedMs = nowMs;
        m_durationMs = qMax<qint64>(0, durationMs);
    }

private:
    qint64 m_durationMs;
    double m_from = 0;
    qint64 m_startedMs = 0;
    bool m_running = false;
};
