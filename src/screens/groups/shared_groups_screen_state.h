#pragma once
// The groups two people share, opened from the chat info screen with its ChatInfoArgs:
// channels holding both the viewer and the target, at most 10, the cached answer first,
// then the service's. Their one-to-one channel is no shared group: only channels that are
// not distinct, or that hold somebody else, are listed. With none left the screen shows
// its empty state.
//
// A row's title is the channel's "name", else as many member names (the viewer left out)
// as fit in the row, then "+ k".

#include "screen_state.h"

#include <QCoroTask>
#include <QPointer>

namespace chatkit {
class Channel;
class ChatClient;
}

class SharedGroupsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(qreal rowWidth READ rowWidth WRITE setRowWidth NOTIFY rowsChanged)
public:
    // Loading: nothing to show yet. Failed: the service did not answer and nothing was cached.
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)
    static constexpr int kLimit = 10;
    static constexpr qreal kTitleFontSize = 16;

    explicit SharedGroupsScreenState(QObject *parent = nullptr);

    Status status() const { return m_status; }
    // {channel, cid, title, memberCount} per shared group, in the order received.
    QVariantList rows() const;
    qreal rowWidth() const { return m_rowWidth; }
    void setRowWidth(qreal width);
    // The listed channels.
    QList<chatkit::Channel *> channels() const;
    QString titleOf(const chatkit::Channel &channel) const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void back();
    QCoro::Task<> load();

signals:
    void statusChanged();
    void rowsChanged();

protected:
    void attached() override;

private:
    void show(const QList<chatkit::Channel *> &answer);
    void setStatus(Status status);

    QString m_viewerId;
    QString m_targetId;
    QPointer<chatkit::ChatClient> m_client;
    QList<QPointer<chatkit::Channel>> m_channels;
    Status m_status = Status::Loading;
    qreal m_rowWidth = 360;
};
