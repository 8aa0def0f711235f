#pragma once
// The preferences store that publishes changes: whole numbers, reals and texts under
// keys, kept in QSettings. Every write emits changed(key), so views follow at once.
// "theme" and "font_size" are also properties for QML bindings.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace platform {

class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(int theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
public:
    static constexpr const char *kTheme = "theme";
    static constexpr const char *kFontSize = "font_size";
    // Whether new messages pop up on the desktop (on unless switched off).
    static constexpr const char *kDesktopNotifications = "desktop_notifications";
    static constexpr int kDefaultTheme = 0;
    static constexpr double kDefaultFontSize = 14.0;

    // `settings` is taken over; without one the program's own settings file is used.
    explicit Preferences(std::unique_ptr<QSettings> settings = {}, QObject *parent = nullptr);
    ~Preferences() override;

    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    void setInteger(const QString &key, qint64 value);
    void setReal(const QString &key, double value);
    void setText(const QString &key, const QString &value);
    void remove(const QString &key);

    int theme() const;
    void setTheme(int value);
    double fontSize() const;
    void setFontSize(double value);
    bool desktopNotifications() const;
    void setDesktopNotifications(bool on);

signals:
    void changed(const QString &key);
    void themeChanged();
    void fontSizeChanged();

private:
    void store(const QString &key, const QVariant &value);
    void announce(const QString &key);

    std::unique_ptr<QSettings> m_settings;
};

}  // namespace platform
