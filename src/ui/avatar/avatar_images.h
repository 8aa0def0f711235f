#pragma once
// The views' way to avatar images drawn by avatar_painting: addresses of the
// "korvi-avatar" image provider, which this singleton installs in its engine, and the
// initials and colours of users without a picture.
//
//   Image { source: AvatarImages.pictureUrl(user.image, 0.5); sourceSize: ... }
//   Image { source: AvatarImages.groupUrl(members, 40); sourceSize: ... }

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

class AvatarImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AvatarImages *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // `picture` (http, https, file or qrc address) cut with corners of `cornerRatio` of its
    // side (0.5 round); empty for an empty address.
    Q_INVOKABLE QString pictureUrl(const QString &picture, double cornerRatio) const;
    // A group's round tile of members [{name, id, image}] (the first four), shown at
    // `logicalSize` points.
    Q_INVOKABLE QString groupUrl(const QVariantList &members, int logicalSize) const;

    Q_INVOKABLE QColor colourFor(const QString &key) const;
    Q_INVOKABLE QString initials(const QString &text) const;

private:
    // Made only by `create`, which installs the image provider.
    AvatarImages() = default;
};
