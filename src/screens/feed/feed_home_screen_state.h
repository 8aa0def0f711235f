#pragma once
// The "Explore" tab: waits for the member's first chat user with a role and for the feed
// user, then shows the timeline for both. Without a feed client (right after a sign-up)
// it explains that the timeline is not available yet; when the feed user could not be
// set it shows the failure with a way to try again.

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

class TimelineScreenState;
Q_MOC_INCLUDE("timeline_screen_state.h")

class FeedHomeScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(TimelineScreenState *timeline READ timeline NOTIFY statusChanged)
public:
    enum class Status { Waiting, Ready, NoFeed, Failed };
    Q_ENUM(Status)

    explicit FeedHomeScreenState(QObject *parent = nullptr);

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    TimelineScreenState *timeline() const { return m_timeline; }

    // Sets the feed user again after a failure.
    Q_INVOKABLE void retry();

signals:
    void statusChanged();

protected:
    void attached() override;

private:
    QCoro::Task<> waitForUsers();
    QCoro::Task<> setFeedUserAgain();
    void setStatus(Status status, const QString &error = {});

    QPointer<TimelineScreenState> m_timeline;
    Status m_status = Status::Waiting;
    QString m_errorText;
    bool m_waiting = false;
};
