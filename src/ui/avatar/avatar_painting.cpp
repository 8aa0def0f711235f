/*
 * Draws avatars into premultiplied ARGB images with QPainter. A picture is first scaled to cover
 * its size and centred by fillTo, then cut by roundCorners. A group tile places each member's
 * picture or initials disc where groupPiece says, then is cut to a circle. Both cuts go through
 * cutTo, which paints the shape in opaque white and then the image with SourceIn, so only the
 * shape's coverage survives, with antialiased edges. Colours and initials depend on the strings
 * alone, so the same key always gives the same result.
 */
#include "avatar_painting.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace avatar {

QColor colourFor(const QString &key) {
    // Dark enough that white initials keep 4.5:1 on each.
    static const std::array<QColor, 8> palette = {QColor(0x3949AB), QColor(0x00796B), QColor(0xC62828),
                                                  QColor(0x8E24AA), QColor(0xBF360C), QColor(0x1565C0),
                                                  QColor(0x6D4C41), QColor(0x2E7D32)};
    // A multiply-by-31 hash that wraps modulo 2^32: for "ab" it is 97*31+98 = 3105, and 3105 % 8 =
    // 1 picks the second colour.
    quint32 hash = 0;
    for (const QChar c : key)
        hash = hash * 31 + c.unicode();
    return palette[hash % palette.size()];
}

QString initials(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of whitespace split the words, and SkipEmptyParts drops empty pieces, so blank text has
    // no words and gives "?".
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(2).toUpper();
    // "Mary Ann Lee" gives "ML"; the middle words are ignored.
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

QImage fillTo(const QImage &picture, QSize size) {
    if (picture.isNull() || size.isEmpty())
        return {};
    // KeepAspectRatioByExpanding matches the shorter side and the overflow is cropped evenly: a
    // 200x100 picture for 50x50 becomes 100x50, and the crop starts at x 25.
    QImage image = picture.size() == size
                       ? picture
                       : picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect centre((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                       size.height());
    return image.copy(centre).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// Keeps what lies inside `shape`, antialiased at its edge.
QImage cutTo(const QImage &image, const QPainterPath &shape) {
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(shape);
    // SourceIn keeps the image only where the shape was drawn, weighted by its coverage, so edge
    // pixels become partly transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, image);
    return out;
}

void drawInitials(QPainter &painter, const QRect &piece, const GroupMember &member, double pointsToPixels) {
    // The colour is keyed by id, else by name; the letters come from the name, else from the id.
    painter.fillRect(piece, colourFor(member.id.isEmpty() ? member.name : member.id));
    QFont font = QGuiApplication::font();
    font.setBold(true);
    // Letters are 38% of the piece's shorter side, never under 9 points in pixels and never under
    // 1 pixel. A 40-pixel quarter gives 15.2, but at pointsToPixels 2 the 18-pixel floor wins.
    font.setPixelSize(std::max(1, int(std::lround(std::max(9.0 * pointsToPixels,
                                                            std::min(piece.width(), piece.height()) * 0.38)))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(piece, Qt::AlignCenter, initials(member.name.isEmpty() ? member.id : member.name));
}

}  // namespace

QImage roundCorners(const QImage &picture, double cornerRatio) {
    if (picture.isNull() || cornerRatio <= 0)
        return picture;
    // The ratio is capped at 0.5 of the shorter side: on 100x60, 0.5 gives radius 30, a stadium
    // shape.
    const double radius = std::min(0.5, cornerRatio) * std::min(picture.width(), picture.height());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(picture.rect()), radius, radius);
    return cutTo(picture, shape);
}

QRect groupPiece(int index, int shown, int pixels) {
    // With 41 pixels and three shown, the pieces are 20x20 at (0,0), 21x20 at (20,0) and 20x21 at
    // (0,20). The lower-right quarter stays transparent.
    const int width = shown > 1 ? pixels / 2 : pixels;
    const int height = shown > 2 ? pixels / 2 : pixels;
    const int x = (index % 2) * width, y = (index / 2) * height;
    // The right column and the lower row take the odd pixel so the pieces meet.
    return QRect(x, y, shown > 1 && index % 2 ? pixels - x : width, shown > 2 && index >= 2 ? pixels - y : height);
}

QImage paintGroup(const QList<GroupMember> &members, int pixels, int logicalSize) {
    // Negative sizes give an empty image; with no member or no pixels, the tile comes back fully
    // transparent.
    QImage tile(std::max(0, pixels), std::max(0, pixels), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    const int shown = std::min<int>(4, members.size());
    if (shown == 0 || pixels <= 0)
        return tile;
    // Pixels per point, used only for the letters' lower bound; it is 1 when no logical size is
    // given.
    const double pointsToPixels = logicalSize > 0 ? double(pixels) / logicalSize : 1.0;
    {
        // The painter is scoped so that it ends before cutTo reads the tile.
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int i = 0; i < shown; ++i) {
            const QRect piece = groupPiece(i, shown, pixels);
            const GroupMember &member = members.at(i);
            // A picture is drawn from the piece's top-left and cropped to the piece's size, so it
            // must already be fitted to that piece.
            if (member.picture.isNull())
                drawInitials(painter, piece, member, pointsToPixels);
            else
                painter.drawImage(piece.topLeft(), member.picture, QRect(QPoint(), piece.size()));
        }
    }
    QPainterPath circle;
    circle.addEllipse(QRectF(tile.rect()));
    return cutTo(tile, circle);
}

}  // namespace avatar
