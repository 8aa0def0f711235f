/*
 * Lets tests inspect a Qt Quick window the way assistive tools and readers meet it: they can find
 * controls by accessible role and name, list the shown accessibility tree and any input control
 * without a name, and measure text contrast against what is actually drawn. The accessibility
 * queries go through walk, a bounded depth-first visit that stops descending wherever the visitor
 * returns false; the visitors use this to skip invisible or offscreen subtrees. lowContrastTexts
 * instead walks the QQuickItem tree over a grabbed image of the window. It blends each text's
 * colour with the background found under it and then computes the contrast ratio.
 */
#include "accessible_view.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <functional>

namespace view {

namespace {

// A node counts as shown unless it is flagged invisible or offscreen.
bool shown(QAccessibleInterface *iface) {
    const QAccessible::State state = iface->state();
    return !state.invisible && !state.offscreen;
}

// Pre-order traversal. A false from the visitor skips that node's children but not its siblings,
// and recursion stops below depth 64.
void walk(QAccessibleInterface *iface, const std::function<bool(QAccessibleInterface *)> &visit, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 64 || !visit(iface))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), visit, depth + 1);
}

// Roles counted as controls a user acts on; unnamedControls requires each of them to carry a name.
bool takesInput(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

// Relative luminance of an sRGB colour. Each channel is linearised (small values are divided by
// 12.92, the others raised to the power 2.4) and then weighted. White gives 1 and black gives 0.
double luminance(const QColor &c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The colour most present in `rect` that is not the text's own (what the text sits on).
QColor surroundings(const QImage &image, QRect rect, const QColor &text) {
    // Clipped to the image so that pixel() is never read out of bounds. Alpha is forced opaque so
    // that colours differing only in alpha are counted together.
    rect = rect.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    // A pixel within a summed channel distance of 24 of the text colour counts as the glyph or its
    // edge, not as background.
    auto farFromText = [&](QRgb c) {
        return std::abs(qRed(c) - text.red()) + std::abs(qGreen(c) - text.green()) + std::abs(qBlue(c) - text.blue()) > 24;
    };
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (farFromText(it.key()) && it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    // If the rectangle is empty or every pixel is near the text colour, the text colour itself is
    // returned, which gives a ratio of 1.
    return bestCount < 0 ? text : QColor::fromRgb(best);
}

// Product of the opacities from the item up to the root; 0.5 inside 0.5 gives 0.25.
double effectiveOpacity(const QQuickItem *item) {
    double opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

}  // namespace

QAccessibleInterface *findAccessible(QQuickWindow *window, QAccessible::Role role, const QString &name) {
    QAccessibleInterface *found = nullptr;
    // Once a match is found, the visitor returns false everywhere so the walk unwinds; nodes under
    // hidden nodes are never matched.
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        if (found || !shown(iface))
            return false;
        if (iface->role() == role && iface->text(QAccessible::Name) == name)
            found = iface;
        return !found;
    });
    return found;
}

QQuickItem *findControl(QQuickWindow *window, QAccessible::Role role, const QString &name) {
    QAccessibleInterface *iface = findAccessible(window, role, name);
    // nullptr when nothing matches or when the matching node's object is not a QQuickItem.
    return iface ? qobject_cast<QQuickItem *>(iface->object()) : nullptr;
}

QString announcedName(QQuickItem *item) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    // Only buttons fall back to their text property when the accessible name is empty.
    if (!name.isEmpty() || !item->inherits("QQuickAbstractButton"))
        return name;
    return item->property("text").toString();
}

QString announcedDescription(QQuickItem *item) {
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Description) : QString();
}

// Searches the item tree rather than the accessibility tree, depth first in child order. With
// prefix matching and an empty name, the visible content item itself matches.
QQuickItem *shownItemNamed(QQuickWindow *window, const QString &name, NameMatch match) {
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible() || item->opacity() <= 0)
            return nullptr;  // nothing under it is shown either
        const QString announced = announcedName(item);
        if (match == NameMatch::Whole ? announced == name : announced.startsWith(name))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = search(child))
                return found;
        return nullptr;
    };
    return search(window->contentItem());
}

QString describeTree(QQuickWindow *window) {
    QStringList nodes;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        if (!shown(iface))
            return false;
        // Entries read like "Button 'OK'", in walk order.
        nodes << QStringLiteral("%1 '%2'").arg(qAccessibleRoleString(iface->role()), iface->text(QAccessible::Name));
        return true;
    });
    return nodes.join(QStringLiteral(", "));
}

QStringList unnamedControls(QQuickWindow *window) {
    QStringList unnamed;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *iface) {
        if (!shown(iface))
            return false;
        // A name made only of whitespace counts as missing; each hit is listed with its object's
        // class name.
        if (takesInput(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject *object = iface->object();
            unnamed << QStringLiteral("%1 (%2)").arg(qAccessibleRoleString(iface->role()),
                                                    object ? QString::fromLatin1(object->metaObject()->className()) : QString());
        }
        return true;
    });
    return unnamed;
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Symmetric in its arguments: 1 for equal colours and (1 + 0.05) / (0 + 0.05) = 21 for white
    // against black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList lowContrastTexts(QQuickWindow *window, double minimum) {
    const QImage image = window->grabWindow();
    // Scene coordinates are scaled by this to index device pixels: at ratio 2, a 10×10 item covers
    // 20×20 pixels.
    const qreal ratio = image.devicePixelRatio();
    QStringList low;
    // Only what a clipping ancestor lets through is drawn, and so checked.
    std::function<void(QQuickItem *, QRectF)> visit = [&](QQuickItem *item, QRectF clipped) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return;
        if (item->clip())
            clipped &= item->mapRectToScene(item->boundingRect());
        if (clipped.isEmpty())
            return;
        // Rows drawn faded on purpose (a muted conversation) are meant to recede.
        if (item->property("deemphasized").toBool())
            return;
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput");
        const QString text = isText ? item->property("text").toString() : QString();
        // Disabled, empty or zero-sized text items are not measured, but their children still are.
        if (isText && !text.trimmed().isEmpty() && item->isEnabled() && item->width() > 0 && item->height() > 0) {
            const QRectF scene = item->mapRectToScene(item->boundingRect()) & clipped;
            // Floor and ceil include partly covered pixels; the -1 is there because QRect's
            // bottom-right corner is inclusive.
            const QRect pixels(QPoint(std::floor(scene.left() * ratio), std::floor(scene.top() * ratio)),
                               QPoint(std::ceil(scene.right() * ratio) - 1, std::ceil(scene.bottom() * ratio) - 1));
            if (!scene.isEmpty() && pixels.intersects(image.rect())) {
                QColor colour = item->property("color").value<QColor>();
                const QColor behind = surroundings(image, pixels, colour);
                // The text colour's own alpha times its inherited opacity. Fully transparent black
                // over white at 0.5 is compared as mid grey.
                const double alpha = colour.alphaF() * effectiveOpacity(item);
                colour = QColor::fromRgbF(alpha * colour.redF() + (1 - alpha) * behind.redF(),
                                          alpha * colour.greenF() + (1 - alpha) * behind.greenF(),
                                          alpha * colour.blueF() + (1 - alpha) * behind.blueF());
                const double ratioFound = contrast(colour, behind);
                if (ratioFound < minimum)
                    low << QStringLiteral("\"%1\" %2 on %3: %4").arg(text.left(40), colour.name(), behind.name())
                               .arg(ratioFound, 0, 'f', 2);
            }
        }
        // Children inherit the narrowed clip rectangle.
        for (QQuickItem *child : item->childItems())
            visit(child, clipped);
    };
    // Under an open modal popup the page is dimmed on purpose and not meant to be read:
    // only the overlay, which holds the popups, is checked then.
    QQuickItem *root = window->contentItem();
    const auto objects = window->findChildren<QObject *>();
    const bool modalOpen = std::any_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        return object->inherits("QQuickPopup") && object->property("visible").toBool() && object->property("modal").toBool();
    });
    // If several QQuickOverlay children exist, the last one becomes the root; the page under it is
    // not checked.
    if (modalOpen)
        for (QQuickItem *child : window->contentItem()->childItems())
            if (child->inherits("QQuickOverlay"))
                root = child;
    // The starting clip is the whole window in scene coordinates.
    visit(root, QRectF(QPointF(0, 0), QSizeF(window->size())));
    return low;
}

}  // namespace view
