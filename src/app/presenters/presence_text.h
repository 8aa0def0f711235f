#pragma once
// The presence line of a person: "Online", "Last seen 5 minutes ago", or nothing when the
// service never reported the person's last activity. PresenceLine is the same text for
// views, kept current while it is shown.

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class AppLocalizations;

// The time from `then` to `now` in English words: "5 minutes ago", "1 day ago". A time in
// the future (clocks differ) reads as "now".
QString relativeTimePhrase(const QDateTime &then, const QDateTime &now);

// "Online", "<lastSeen> <phrase>", or empty for an invalid `lastActive`.
QString presenceLine(bool online, const QDateTime &lastActive, const AppLocalizations &texts, const QDateTime &now);

class PresenceLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY textChanged)
    Q_PROPERTY(QDateTime lastActive READ lastActive WRITE setLastActive NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    explicit PresenceLine(QObject *parent = nullptr);

    bool online() const { return m_online; }
    void setOnline(bool online);
    QDateTime lastActive() const { return m_lastActive; }
    void setLastActive(const QDateTime &lastActive);
    QString text() const;

signals:
    void textChanged();

private:
    bool m_online = false;
    QDateTime m_lastActive;
};
