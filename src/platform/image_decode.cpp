/*
 * Works out the size at which a picture is decoded for a requested box, then decodes it at that
 * size. planDecode turns the original size, the request and the fit mode into a DecodePlan: a
 * scaled size for the whole picture and, for Crop, a centred clip. decodeImage reads the stored
 * size, plans in the shown orientation and hands the plan to QImageReader so that scaling happens
 * while decoding. When the size is unknown beforehand, the picture is decoded whole and the same
 * plan is applied to the result.
 */
#include "image_decode.h"

#include <QImageReader>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Never returns 0: a 1 x 5000 strip scaled by 0.05 stays 1 pixel wide instead of vanishing.
int scaled(int side, double factor) {
    return std::max(1, int(std::lround(side * factor)));
}

// Fills a missing side of the request from the picture's proportions.
QSize completeRequest(QSize original, QSize requested) {
    // Sides of 0 or less count as not asked for. With only a width, 6000 x 4000 asked at 300 wide
    // gets a height of round(4000 * 300 / 6000) = 200.
    const int w = requested.width() > 0 ? requested.width() : 0;
    const int h = requested.height() > 0 ? requested.height() : 0;
    if (w > 0 && h > 0)
        return {w, h};
    if (w > 0)
        return {w, std::max(1, int(std::lround(double(original.height()) * w / original.width())))};
    if (h > 0)
        return {std::max(1, int(std::lround(double(original.width()) * h / original.height()))), h};
    // With neither side asked for, the longer side is capped and never enlarged: 6000 x 4000 gets
    // factor 4096 / 6000 and decodes at 4096 x 2731.
    const int longer = std::max(original.width(), original.height());
    const double factor = std::min(1.0, double(kLargestDecodedSide) / longer);
    return {scaled(original.width(), factor), scaled(original.height(), factor)};
}

QSize transposed(QSize s) {
    return {s.height(), s.width()};
}

QRect transposed(QRect r) {
    // A null rect stays null, so "keep all of it" survives the turn.
    return r.isNull() ? r : QRect(r.y(), r.x(), r.height(), r.width());
}

}  // namespace

DecodePlan planDecode(QSize original, QSize requested, ImageFit fit) {
    if (original.width() <= 0 || original.height() <= 0)
        return {};
    const QSize box = completeRequest(original, requested);
    const double fx = double(box.width()) / original.width();
    const double fy = double(box.height()) / original.height();
    DecodePlan plan;
    if (fit == ImageFit::Crop) {
        // Crop scales by the larger ratio so that the box is covered: 6000 x 4000 into 300 x 300
        // scales by 0.075 to 450 x 300 and keeps 300 x 300 from x = 75.
        const double factor = std::min(1.0, std::max(fx, fy));
        plan.scaledSize = {scaled(original.width(), factor), scaled(original.height(), factor)};
        const QSize kept = plan.scaledSize.boundedTo(box);
        if (kept != plan.scaledSize)
            plan.clipRect = QRect(QPoint((plan.scaledSize.width() - kept.width()) / 2,
                                         (plan.scaledSize.height() - kept.height()) / 2),
                                  kept);
        return plan;
    }
    // Every mode but Crop takes the smaller ratio so that the whole picture fits: the same photo
    // into 300 x 300 becomes 300 x 200.
    const double factor = std::min({1.0, fx, fy});
    // Rounding may step one pixel past the box; the box wins.
    plan.scaledSize = QSize(scaled(original.width(), factor), scaled(original.height(), factor)).boundedTo(box);
    return plan;
}

QImage decodeImage(QIODevice *device, QSize requested, ImageFit fit, QString *error) {
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // A picture stored on its side is shown turned: plan in the shown orientation.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QImage image;
    if (stored.isValid()) {
        DecodePlan plan = planDecode(turned ? transposed(stored) : stored, requested, fit);
        // The plan is turned back to the stored orientation, the one in which the reader's scaled
        // size and clip are given here.
        if (turned)
            plan = {transposed(plan.scaledSize), transposed(plan.clipRect)};
        if (plan.scaledSize != stored)
            reader.setScaledSize(plan.scaledSize);
        if (!plan.clipRect.isNull())
            reader.setScaledClipRect(plan.clipRect);
        image = reader.read();
    } else {
        // A format that tells its size only by decoding: decode, then bring it down.
        image = reader.read();
        if (!image.isNull()) {
            const DecodePlan plan = planDecode(image.size(), requested, fit);
            // The size already keeps the picture's proportions, so IgnoreAspectRatio only makes
            // the result land exactly on the plan.
            if (plan.scaledSize != image.size())
                image = image.scaled(plan.scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!plan.clipRect.isNull())
                image = image.copy(plan.clipRect);
        }
    }
    // The message is set only when a pointer is given, and carries the reader's own reason.
    if (image.isNull() && error)
        *error = QStringLiteral("The picture cannot be read: ") + reader.errorString();
    return image;
}

}  // namespace platform
