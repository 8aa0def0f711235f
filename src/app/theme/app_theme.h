#pragma once
// The program's look, following the preferences at once: the brightness from "theme"
// (-1 dark, 1 light, anything else the system's) and the chat text styles from
// "font_size". Views bind to its properties.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace platform {
class Preferences;
class SystemColorScheme;
}

class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor secondaryTextColor READ secondaryTextColor NOTIFY changed)
    // Error text on the page: keeps 4.5:1 against the background of either brightness.
    Q_PROPERTY(QColor errorTextColor READ errorTextColor NOTIFY changed)
    Q_PROPERTY(QColor appBackground READ appBackground NOTIFY changed)
    Q_PROPERTY(QColor barBackground READ barBackground NOTIFY changed)
    Q_PROPERTY(QColor othersMessageBackground READ othersMessageBackground NOTIFY changed)
    Q_PROPERTY(QColor ownMessageBackground READ ownMessageBackground NOTIFY changed)
    Q_PROPERTY(QColor watermarkColor READ watermarkColor NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    // Chat text sizes: titles, headlines, body (the stored font size) and the small styles.
    Q_PROPERTY(int titleSize READ titleSize CONSTANT)
    Q_PROPERTY(int headlineSize READ headlineSize CONSTANT)
    Q_PROPERTY(int bodyBoldSize READ bodyBoldSize CONSTANT)
    Q_PROPERTY(int footnoteSize READ footnoteSize CONSTANT)
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)
public:
    AppTheme(platform::Preferences *preferences, platform::SystemColorScheme *system, QObject *parent = nullptr);

    // Makes `theme` the one the views of `engine` see; the program calls it before it
    // loads them. An engine without one gives its views the default look.
    static void provide(QQmlEngine &engine, AppTheme *theme);
    static AppTheme *create(QQmlEngine *engine, QJSEngine *);

    // -1 dark, 1 light, 0 (or any other number) follows the system.
    int mode() const;
    bool dark() const;
    QColor accent() const { return QColor(0x2850D8); }  // white text on it (even hovered) keeps 4.5:1
    QColor textColor() const { return dark() ? Qt::white : Qt::black; }
    QColor secondaryTextColor() const { return dark() ? QColor(0xB0B3B8) : QColor(0x5F6368); }
    QColor errorTextColor() const { return dark() ? QColor(0xFF8A80) : QColor(0xC62828); }
    QColor appBackground() const { return dark() ? QColor(0x101114) : QColor(0xFCFCFC); }
    QColor barBackground() const { return dark() ? QColor(0x17181C) : QColor(0xFFFFFF); }
    QColor othersMessageBackground() const { return dark() ? QColor(0xFF1C1E22) : QColor(0xFFECEBEB); }
    QColor ownMessageBackground() const { return dark() ? QColor(0x243A73) : QColor(0xDCE6FF); }
    QColor watermarkColor() const;
    double fontSize() const;
    int titleSize() const { return 22; }
    int headlineSize() const { return 16; }
    int bodyBoldSize() const { return 14; }
    int footnoteSize() const { return 12; }
    int captionSize() const { return 10; }

signals:
    void changed();

private:
    QPointer<platform::Preferences> m_preferences;
    QPointer<platform::SystemColorScheme> m_system;
};
