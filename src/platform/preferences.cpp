/*
 * Wraps a QSettings that this object owns. Typed values are read back as optionals. Writes go
 * through one path that skips unchanged values, syncs to disk and announces the key. announce
 * emits changed for every key, and the property signals for the theme and font size keys, which
 * back the QML properties together with their defaults.
 */
#include "preferences.h"

namespace platform {

Preferences::Preferences(std::unique_ptr<QSettings> settings, QObject *parent)
    : QObject(parent), m_settings(settings ? std::move(settings) : std::make_unique<QSettings>()) {}

Preferences::~Preferences() = default;

std::optional<qint64> Preferences::integer(const QString &key) const {
    const QVariant value = m_settings->value(key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // A missing key, or text that does not read as a number, gives nullopt instead of 0.
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

std::optional<double> Preferences::real(const QString &key) const {
    const QVariant value = m_settings->value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

std::optional<QString> Preferences::text(const QString &key) const {
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    // Any stored value comes back in its string form.
    return value.toString();
}

void Preferences::store(const QString &key, const QVariant &value) {
    // contains is checked too because a missing key reads as an invalid QVariant, which would
    // equal an invalid value being stored.
    if (m_settings->value(key) == value && m_settings->contains(key))
        return;
    m_settings->setValue(key, value);
    // sync writes at once, before the change is announced.
    m_settings->sync();
    announce(key);
}

void Preferences::announce(const QString &key) {
    emit changed(key);
    if (key == QLatin1String(kTheme))
        emit themeChanged();
    else if (key == QLatin1String(kFontSize))
        emit fontSizeChanged();
}

void Preferences::setInteger(const QString &key, qint64 value) {
    // fromValue keeps the stored value a 64-bit integer.
    store(key, QVariant::fromValue(value));
}

void Preferences::setReal(const QString &key, double value) {
    store(key, value);
}

void Preferences::setText(const QString &key, const QString &value) {
    store(key, value);
}

void Preferences::remove(const QString &key) {
    // Removing an absent key neither writes nor signals.
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    m_settings->sync();
    announce(key);
}

int Preferences::theme() const {
    return static_cast<int>(integer(QLatin1String(kTheme)).value_or(kDefaultTheme));
}

void Preferences::setTheme(int value) {
    setInteger(QLatin1String(kTheme), value);
}

double Preferences::fontSize() const {
    return real(QLatin1String(kFontSize)).value_or(kDefaultFontSize);
}

void Preferences::setFontSize(double value) {
    setReal(QLatin1String(kFontSize), value);
}

bool Preferences::desktopNotifications() const {
    // A missing value means on, and any stored non-zero value is on.
    return integer(QLatin1String(kDesktopNotifications)).value_or(1) != 0;
}

void Preferences::setDesktopNotifications(bool on) {
    setInteger(QLatin1String(kDesktopNotifications), on ? 1 : 0);
}

}  // namespace platform
