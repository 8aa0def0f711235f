/*
 * Holds the splash layer's state and computes it from a clock. readStoredConfig reads the
 * advertisement configuration once and decides whether the advertisement is due, recording each
 * showing. forwardAnimations starts the logo-growth and exit animations and a 16 ms timer whose
 * tick re-reads the clock. The getters compute scale and opacity from the animations' progress at
 * the moment they are read. skip shortens both animations before forwarding them, and views learn
 * of every change through the changed signal.
 */
#include "splash_state.h"

#include "advertisement_config_adapter.h"
#include "error_reporter.h"
#include "preferences.h"
#include "url_opener.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QUrl>

#include <memory>

SplashState::SplashState(QObject *parent) : QObject(parent) {
    // The timer is shared into the lambda so the default monotonic clock keeps counting from
    // construction after the constructor returns.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = {[] { return QDateTime::currentMSecsSinceEpoch(); }, [started] { return started->elapsed(); }};
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &SplashState::tick);
}

void SplashState::setClock(Clock clock) {
    m_clock = std::move(clock);
}

void SplashState::readStoredConfig(platform::Preferences *preferences) {
    // Later calls do nothing, so each SplashState reads the configuration and writes the last-show
    // record at most once.
    if (m_configRead || !preferences)
        return;
    m_configRead = true;
    try {
        m_config = AdvertisementConfigAdapter(preferences).read();
    } catch (const std::exception &e) {
        // The splash steps stop here for this start; the next download replaces the text.
        platform::reportError(m_reporter, std::current_exception());
        emit changed();
        return;
    }
    const bool hasSplash = m_config && m_config->splash;
    if (hasSplash)
        m_exit.setDuration(m_config->splash->durationUs / 1000, now());
    if (const std::optional<qint64> lastShow = preferences->integer(kLastShowKey))
        m_sinceLastAdMs = m_clock.wallMs() - *lastShow;
    // Only a showing is counted: a start without the advertisement leaves the record alone,
    // so a missing record means "never shown" until one is.
    if (showAd())
        preferences->setInteger(kLastShowKey, m_clock.wallMs());
    emit changed();
}

bool SplashState::showAd() const {
    if (!m_config || !m_config->splash || !m_config->splash->imgUrl || m_config->splash->imgUrl->isEmpty())
        return false;
    // Due when never recorded, or when more time than one duration has passed: with a 3000 ms
    // duration, a showing 2000 ms ago hides it and one 5000 ms ago shows it.
    return !m_sinceLastAdMs || *m_sinceLastAdMs > m_config->splash->durationUs / 1000;
}

QString SplashState::adImageUrl() const {
    return showAd() ? *m_config->splash->imgUrl : QString();
}

bool SplashState::adHasLink() const {
    return showAd() && m_config->splash->linkUrl && !m_config->splash->linkUrl->isEmpty();
}

void SplashState::forwardAnimations() {
    if (m_done)
        return;
    const qint64 t = now();
    m_scale.forward(t);
    m_exit.forward(t);
    m_frames.start();
    tick();
}

void SplashState::skip() {
    if (m_done)
        return;
    const qint64 t = now();
    // A zero duration puts the growth at progress 1 once forwarded. The exit keeps its progress
    // and spreads the remaining share over 300 ms.
    m_scale.setDuration(0, t);
    m_exit.setDuration(kSkipExitMs, t);
    forwardAnimations();
}

void SplashState::openLink() {
    if (!adHasLink())
        return;
    const QUrl url(*m_config->splash->linkUrl);
    // Only web addresses are handed to the opener; any other link is logged and dropped.
    if (!platform::isWebAddress(url)) {
        qWarning().noquote() << "the advertisement's link is not a web address; it is not opened";
        return;
    }
    if (!platform::UrlOpener::current().open(url))
        qWarning().noquote() << "the advertisement's link could not be opened";
}

void SplashState::tick() {
    // Only a running exit can finish the splash. Before forwardAnimations its progress stays at 0.
    if (m_exit.running() && m_exit.completed(now())) {
        m_done = true;
        m_frames.stop();
    }
    emit changed();
}

double SplashState::logoScale() const {
    static const QEasingCurve curve(QEasingCurve::InOutBack);
    // The scale goes from 1.0 at progress 0 to 1.5 at progress 1. InOutBack can briefly carry it
    // past either end.
    return 1.0 + 0.5 * curve.valueForProgress(m_scale.progress(now()));
}

double SplashState::layerOpacity() const {
    const double p = m_exit.progress(now());
    if (!showAd())
        return 1.0 - p;
    // Full strength until the last 300 ms of the exit, then a fade.
    return qMin(1.0, (1.0 - p) * double(m_exit.durationMs()) / double(kFadeMs));
}
