#pragma once
// Avatars drawn into plain images: a picture cut round (or with rounded corners), and a
// group's tile of up to four members' pictures or initials cut round as a whole. Drawn
// once per size off the GUI thread, an avatar is then one ordinary texture: lists of
// hundreds of rows need no offscreen layer per row.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace avatar {

// The colour of a user's initials disc, the same for the same key (user id, else name).
QColor colourFor(const QString &key);
// Up to two letters: the first and last word's first letters, or a single word's first two.
QString initials(const QString &text);

// `picture` scaled to cover `size` and cut to it around the centre (the cache never
// enlarges a small picture; an avatar fills its place).
QImage fillTo(const QImage &picture, QSize size);

// `picture` (already `size`) with its corners cut at `cornerRatio` of the shorter side:
// 0.5 a circle, 0 unchanged.
QImage roundCorners(const QImage &picture, double cornerRatio);

struct GroupMember {
    QString name;
    QString id;
    QImage picture;  // the size of its piece; null: the initials are drawn
};

// Where member `index` of `shown` (at most four) lies in a group's tile of `pixels`.
QRect groupPiece(int index, int shown, int pixels);

// A group's tile of `pixels` square: one member fills it, two share it in halves, three
// and four in quarters (in reading order); the whole is cut round. `logicalSize` is the
// size shown in points, for the letters' size.
QImage paintGroup(const QList<GroupMember> &members, int pixels, int logicalSize);

}  // namespace avatar
