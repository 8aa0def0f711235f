/*
 * Resizes stored pictures the way the CDN query parameters ask. readResizeQuery validates "w",
 * "h", "resize" and "crop" into a ResizeRequest, and planResize turns that request and the
 * picture's size into pure geometry. ImageResizer::resized hands the plan to QImageReader as a
 * clip rectangle and a scaled size, so the decoder produces the scaled pixels directly. It pads
 * them onto a canvas only when the output is larger than the scaled picture, then re-encodes in
 * the source format. Encoded results are kept in a QCache whose cost is their byte size.
 */
#include "image_resize.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace dev {

namespace {

constexpr int kMaxAskedSide = 4096;
// A 4096-wide request for a 1:4 picture would derive a height of 16384, which rounded clamps to
// this.
constexpr int kMaxOutputSide = 8192;  // a side that follows from the shape of a thin picture

// The order must match ResizeMode, because readResizeQuery turns a name's index straight into the
// enum.
const QStringList &modeNames() {
    static const QStringList names{QStringLiteral("clip"), QStringLiteral("crop"), QStringLiteral("scale"),
                                   QStringLiteral("fill")};
    return names;
}

// The order must match CropFocus, for the same index-to-enum conversion.
const QStringList &focusNames() {
    static const QStringList names{QStringLiteral("center"), QStringLiteral("top"), QStringLiteral("bottom"),
                                   QStringLiteral("left"), QStringLiteral("right")};
    return names;
}

// A missing side gives 0, meaning it is derived. A non-number, zero, a negative value or anything
// over 4096 throws with the parameter's name.
int side(const QUrlQuery &query, const QString &key) {
    if (!query.hasQueryItem(key))
        return 0;
    bool ok = false;
    const int value = query.queryItemValue(key).toInt(&ok);
    if (!ok || value < 1 || value > kMaxAskedSide)
        throw std::invalid_argument(QStringLiteral("%1 must be a whole number from 1 to %2").arg(key).arg(kMaxAskedSide).toStdString());
    return value;
}

// The lower bound keeps a thin picture from deriving a zero side.
int rounded(double value) {
    return std::clamp(int(std::lround(value)), 1, kMaxOutputSide);
}

// Formats resized here; others (GIF keeps its animation) are served as stored.
QByteArray resizableFormat(QImageReader &reader) {
    // "jpg" becomes "jpeg" so the writer and the content type share one name. An empty result, for
    // GIF and the rest, makes the caller serve the bytes as stored.
    QByteArray format = reader.format().toLower();
    if (format == "jpg")
        format = "jpeg";
    return QByteArrayList{"png", "jpeg", "webp", "bmp"}.contains(format) ? format : QByteArray();
}

}  // namespace

// For example, w=200 with resize=crop gives "200x0/1/0".
QString ResizeRequest::key() const {
    return QStringLiteral("%1x%2/%3/%4").arg(width).arg(height).arg(int(mode)).arg(int(focus));
}

std::optional<ResizeRequest> readResizeQuery(const QUrlQuery &query) {
    ResizeRequest request;
    request.width = side(query, QStringLiteral("w"));
    request.height = side(query, QStringLiteral("h"));
    // "resize" or "crop" alone asks for nothing, but a bad "w" has already thrown by this point.
    if (request.width == 0 && request.height == 0)
        return std::nullopt;
    const QString mode = query.queryItemValue(QStringLiteral("resize"));
    const QString focus = query.queryItemValue(QStringLiteral("crop"));
    // Names are matched case-sensitively, so "Crop" throws. A focus is accepted with any mode but
    // only Crop uses it.
    if (!mode.isEmpty() && !modeNames().contains(mode))
        throw std::invalid_argument("resize must be clip, crop, scale or fill");
    if (!focus.isEmpty() && !focusNames().contains(focus))
        throw std::invalid_argument("crop must be center, top, bottom, left or right");
    if (!mode.isEmpty())
        request.mode = ResizeMode(modeNames().indexOf(mode));
    if (!focus.isEmpty())
        request.focus = CropFocus(focusNames().indexOf(focus));
    return request;
}

ResizePlan planResize(QSize original, const ResizeRequest &request) {
    // Flooring at 1 keeps the divisions below from dividing by zero.
    const double W = std::max(1, original.width());
    const double H = std::max(1, original.height());
    // A missing side follows the picture's shape: 1000x500 with w=200 gives h =
    // round(500*200/1000) = 100.
    const int w = request.width > 0 ? request.width : rounded(W * request.height / H);
    const int h = request.height > 0 ? request.height : rounded(H * request.width / W);
    const QRect whole(0, 0, int(W), int(H));
    switch (request.mode) {
    case ResizeMode::Scale:
        return {QSize(w, h), whole, QSize(w, h), QRect(0, 0, w, h)};
    case ResizeMode::Crop: {
        // Crop covers the target and takes the matching region of the original: 1000x500 to
        // 200x200 gives s = 0.4, a 500x500 clip, and x = 250, or x = 0 with Left. Here y is
        // already 0, so Top and Bottom change nothing.
        const double s = std::max(w / W, h / H);
        const int cw = std::min(int(W), rounded(w / s));
        const int ch = std::min(int(H), rounded(h / s));
        int x = (int(W) - cw) / 2;
        int y = (int(H) - ch) / 2;
        switch (request.focus) {
        case CropFocus::Left: x = 0; break;
        case CropFocus::Right: x = int(W) - cw; break;
        case CropFocus::Top: y = 0; break;
        case CropFocus::Bottom: y = int(H) - ch; break;
        case CropFocus::Center: break;
        }
        return {QSize(w, h), QRect(x, y, cw, ch), QSize(w, h), QRect(0, 0, w, h)};
    }
    case ResizeMode::Clip:
    case ResizeMode::Fill: {
        // Clip and Fill fit inside the target: 1000x500 to 200x200 gives s = 0.2 and fitted
        // 200x100. Clip outputs 200x100, while Fill outputs 200x200 with the picture placed at
        // (0,50).
        const double s = std::min(w / W, h / H);
        const QSize fitted(rounded(W * s), rounded(H * s));
        if (request.mode == ResizeMode::Clip)
            return {fitted, whole, fitted, QRect(QPoint(0, 0), fitted)};
        const QPoint at((w - fitted.width()) / 2, (h - fitted.height()) / 2);
        return {QSize(w, h), whole, fitted, QRect(at, fitted)};
    }
    }
    return {original, whole, original, whole};
}

ImageResizer::ImageResizer(qint64 cacheBytes) : m_cache(cacheBytes) {}

std::optional<QByteArray> ImageResizer::resized(const QString &key, const QByteArray &bytes, const ResizeRequest &request,
                                                QByteArray *contentType) {
    // The stored picture's key and the request key together identify one result.
    const QString cacheKey = key + QLatin1Char('|') + request.key();
    if (const Entry *hit = m_cache.object(cacheKey)) {
        *contentType = hit->contentType;
        return hit->bytes;
    }
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QByteArray format = resizableFormat(reader);
    const QSize original = reader.size();
    if (format.isEmpty() || original.isEmpty())
        return std::nullopt;
    const ResizePlan plan = planResize(original, request);
    // Decoding at the asked size: JPEG and others then never hold the full picture.
    if (plan.sourceClip != QRect(QPoint(0, 0), original))
        reader.setClipRect(plan.sourceClip);
    reader.setScaledSize(plan.scaledSize);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const bool alpha = format == "png" || format == "webp";
    // Of the four modes, only Fill makes the output larger than the scaled picture.
    if (plan.output != plan.scaledSize) {
        QImage canvas(plan.output, QImage::Format_ARGB32_Premultiplied);
        // PNG and WebP keep transparent padding; JPEG and BMP are padded with white.
        canvas.fill(alpha ? Qt::transparent : Qt::white);
        QPainter painter(&canvas);
        painter.drawImage(plan.placement, image);
        painter.end();
        image = canvas;
    }
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    QImageWriter writer(&sink, format);
    if (format == "jpeg")
        writer.setQuality(85);
    if (!writer.write(image))
        return std::nullopt;
    *contentType = "image/" + format;
    // The cost is the encoded size, which bounds the cache's total bytes. QCache owns the Entry
    // and deletes it on eviction, and it drops at once an entry larger than the whole cache.
    m_cache.insert(cacheKey, new Entry{out, *contentType}, out.size());
    return out;
}

}  // namespace dev
