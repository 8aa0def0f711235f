#pragma once
// Whether the desktop prefers a dark colour scheme. Linux: the freedesktop settings
// portal ("org.freedesktop.appearance" / "color-scheme"), read without blocking and
// followed through its change signal. Windows: the "AppsUseLightTheme" registry value.
// Until an answer arrives, and where none comes, the scheme is light.

#include <QDBusVariant>
#include <QObject>

namespace platform {

class SystemColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    // Applies a portal "color-scheme" value: 1 prefers dark, anything else light.
    void applyPortalValue(uint value);

signals:
    void darkChanged();

private slots:
    void onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void setDark(bool dark);
    void readPortal();

    bool m_dark = false;
};

}  // namespace platform
