#pragma once
// Checks every view test makes of a page: no QML faults, every control named, every text
// readable, in both themes, and where the keyboard focus is.

#include "accessible_view.h"
#include "view_program.h"

#include "preferences.h"
#include "program.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

namespace view {

// Binding loops and script errors fail the running test instead of passing unseen.
inline void failOnQmlFaults() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Bb]inding loop")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must be attached to an Item")));
}

// True when the focused item is the control or inside it.
inline bool holdsFocus(QQuickItem *control, QQuickItem *focus) {
    for (; focus; focus = focus->parentItem())
        if (focus == control)
            return true;
    return false;
}

// Both themes: a picture each, every control named, every text readable.
inline void checkPageInBothThemes(ViewProgram &program, const QString &name) {
    // A page still sliding in is faded and partly out of the window.
    QVERIFY(program.waitForPagesToSettle());
    for (const int theme : {1, -1}) {
        program.program()->preferences()->setTheme(theme);
        QVERIFY(program.savePicture(name + (theme == 1 ? QStringLiteral("-light") : QStringLiteral("-dark"))));
        const QStringList unnamed = unnamedControls(program.window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(name + QStringLiteral(": ") + unnamed.join(QStringLiteral(", "))));
        const QStringList low = lowContrastTexts(program.window());
        QVERIFY2(low.isEmpty(), qPrintable(name + QStringLiteral(": ") + low.join(QStringLiteral("; "))));
    }
}

}  // namespace view
