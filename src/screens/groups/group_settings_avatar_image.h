#pragma once
// A group picture as the account avatar is sent: the centre square of the picture,
// 256 by 256, in the format its file name names. Pictures that do not decode go as they
// are; a format this program cannot write goes as PNG (the name says so).

#include <QByteArray>
#include <QString>

struct AvatarUpload {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
};

AvatarUpload squareAvatar(const QByteArray &contents, const QString &fileName);
