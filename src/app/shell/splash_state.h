#pragma once
// The splash layer over the window until start-up has finished: the logo, or a
// full-window advertisement from the configuration stored at the last sign-in when it is
// due. Its two animations (the logo's growth and the layer's exit) run forward once the
// shell calls forwardAnimations; the layer is gone when the exit completes.

#include "advertisement_config.h"
#include "splash_animation.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <functional>
#include <optional>

namespace platform {
class ErrorReporter;
class Preferences;
}

class SplashState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the shell")
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(bool showAd READ showAd NOTIFY changed)
    Q_PROPERTY(QString adImageUrl READ adImageUrl NOTIFY changed)
    Q_PROPERTY(bool adHasLink READ adHasLink NOTIFY changed)
    Q_PROPERTY(bool exitRunning READ exitRunning NOTIFY changed)
    Q_PROPERTY(double logoScale READ logoScale NOTIFY changed)
    Q_PROPERTY(double layerOpacity READ layerOpacity NOTIFY changed)
public:
    static inline const QString kLastShowKey = QStringLiteral("ad_last_show");
    static constexpr qint64 kScaleMs = 500;
    static constexpr qint64 kExitMs = 500;
    static constexpr qint64 kSkipExitMs = 300;
    static constexpr qint64 kFadeMs = 300;

    struct Clock {
        std::function<qint64()> wallMs;     // milliseconds since 1970-01-01 UTC
        std::function<qint64()> elapsedMs;  // monotonic, for the animations
    };

    explicit SplashState(QObject *parent = nullptr);

    void setClock(Clock clock);
    void setReporter(platform::ErrorReporter *reporter) { m_reporter = reporter; }

    // Reads the stored configuration and the last showing, once the preferences are loaded.
    void readStoredConfig(platform::Preferences *preferences);
    // Starts both animations forward from where they are.
    Q_INVOKABLE void forwardAnimations();
    // "SKIP": the growth ends at once, the exit takes 300 ms from where it is.
    Q_INVOKABLE void skip();
    // A click on the advertisement: opens its link (web addresses only).
    Q_INVOKABLE void openLink();
    // Re-reads the clock: the timer calls it while an animation runs; tests call it.
    void tick();

    bool done() const { return m_done; }
    bool showAd() const;
    QString adImageUrl() const;
    bool adHasLink() const;
    bool exitRunning() const { return m_exit.running(); }
    double logoScale() const;
    double layerOpacity() const;
    qint64 exitDurationMs() const { return m_exit.durationMs(); }

signals:
    void changed();

private:
    qint64 now() const { return m_clock.elapsedMs(); }

    Clock m_clock;
    platform::ErrorReporter *m_reporter = nullptr;  // outlives the shell
    std::optional<AdvertisementConfig> m_config;
    std::optional<qint64> m_sinceLastAdMs;  // none: never shown
    SplashAnimation m_scale{kScaleMs};
    SplashAnimation m_exit{kExitMs};
    QTimer m_frames;
    bool m_configRead = false;
    bool m_done = false;
};
