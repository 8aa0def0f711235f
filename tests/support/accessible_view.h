#pragma once
// Finding and checking controls as a screen reader does: by role and accessible name in
// the window's accessibility tree, or by the name an item announces; and the contrast of
// every text drawn in a window.

#include <QAccessible>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace view {

// The visible control with this role and name, or null.
QAccessibleInterface *findAccessible(QQuickWindow *window, QAccessible::Role role, const QString &name);
// Its item, or null.
QQuickItem *findControl(QQuickWindow *window, QAccessible::Role role, const QString &name);
// The name a screen reader announces for the item: its accessible name, or a button's own
// text (which Qt hands to the accessibility layer only while a reader is active).
QString announcedName(QQuickItem *item);
// What a screen reader tells after the name (a gallery's page shown, say), or empty.
QString announcedDescription(QQuickItem *item);
enum class NameMatch { Whole, Start };
// The first item shown in the window whose announced name is `name` (or starts with it),
// popups included: they hang under the window's overlay. Null when there is none.
QQuickItem *shownItemNamed(QQuickWindow *window, const QString &name, NameMatch match = NameMatch::Whole);

// "role 'name'" of every visible node, for failure messages.
QString describeTree(QQuickWindow *window);
// "role 'name'" of every visible control that takes input but has no name.
QStringList unnamedControls(QQuickWindow *window);

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor &a, const QColor &b);
// "text: ratio" of every visible, enabled text whose colour keeps less than `minimum`
// against the colour most present behind it in the window's picture.
QStringList lowContrastTexts(QQuickWindow *window, double minimum = 4.5);

}  // namespace view
