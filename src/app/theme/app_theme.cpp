#include "app_theme.h"

#include "preferences.h"
#include "system_color_scheme.h"

namespace {
QPointer<AppTheme> g_theme;
}

AppTheme::AppTheme(platform::Preferences *preferences, platform::SystemColorScheme *system, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_system(system) {
    if (m_preferences) {
        connect(m_preferences, &platform::Preferences::themeChanged, this, &AppTheme::changed);
        connect(m_preferences, &platform::Preferences::fontSizeChanged, this, &AppTheme::changed);
    }
    if (m_system)
        connect(m_system, &platform::SystemColorScheme::darkChanged, this, [this] {
            if (mode() != -1 && mode() != 1)
                emit changed();
        });
}

AppTheme *AppTheme::instance() {
    return g_theme;
}

void AppTheme::setInstance(AppTheme *theme) {
    g_theme = theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(g_theme, QJSEngine::CppOwnership);
    return g_theme;
}

int AppTheme::mode() const {
    return m_preferences ? m_preferences->theme() : platform::Preferences::kDefaultTheme;
}

bool AppTheme::dark() const {
    switch (mode()) {
    case -1: return true;
    case 1: return false;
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
