/*
 * Reads the theme mode and font size from the preferences, falling back to the Preferences
 * defaults when there are none. dark() combines the mode with the system's brightness. create
 * gives an engine the theme registered through provide, or else a default one.
 */
#include "app_theme.h"

#include "preferences.h"
#include "system_color_scheme.h"
#include "util/engine_objects.h"

namespace {
// The engine property that holds the theme the program provided.
constexpr const char *kEngineProperty = "korviAppTheme";
}

AppTheme::AppTheme(platform::Preferences *preferences, platform::SystemColorScheme *system, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_system(system) {
    if (m_preferences) {
        connect(m_preferences, &platform::Preferences::themeChanged, this, &AppTheme::changed);
        connect(m_preferences, &platform::Preferences::fontSizeChanged, this, &AppTheme::changed);
    }
    if (m_system)
        connect(m_system, &platform::SystemColorScheme::darkChanged, this, [this] {
            // A system brightness change matters only when the mode follows the system, meaning
            // neither -1 nor 1.
            if (mode() != -1 && mode() != 1)
                emit changed();
        });
}

void AppTheme::provide(QQmlEngine &engine, AppTheme *theme) {
    setEngineObject(engine, kEngineProperty, theme);
}

AppTheme *AppTheme::create(QQmlEngine *engine, QJSEngine *) {
    if (AppTheme *theme = engineObject<AppTheme>(engine, kEngineProperty))
        return theme;
    // Without preferences or a system scheme, this theme reports the default mode and font size,
    // and it stays light unless that default mode is -1.
    return new AppTheme(nullptr, nullptr);  // the engine owns it
}

int AppTheme::mode() const {
    return m_preferences ? m_preferences->theme() : platform::Preferences::kDefaultTheme;
}

bool AppTheme::dark() const {
    switch (mode()) {
    case -1: return true;
    case 1: return false;
    // Without a system scheme, the theme falls back to light.
    default: return m_system && m_system->dark();
    }
}

QColor AppTheme::watermarkColor() const {
    // Faint blue on dark pages, faint yellow on light ones (alpha 8 of 255).
    return dark() ? QColor::fromRgba(0x080000FF) : QColor::fromRgba(0x08FFFF00);
}

double AppTheme::fontSize() const {
    return m_preferences ? m_preferences->fontSize() : platform::Preferences::kDefaultFontSize;
}
