// The recipients field's operations as tables: a script of operations, the chips and the
// paused flag it leaves, and every report in order (one "changed" per redraw).

#include "chips/chip_input_text_field_state.h"

#include <QTest>

namespace {

// A gadget item whose name differs from its id, so the checks show whether items are matched by
// key or by their whole value.
struct Person {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
public:
    QString id;
    QString name;
};

// "+ann" adds Ann, "-ann" removes her, "p" pauses, "r" resumes, "<" is Backspace in an
// empty input. Items are gadgets whose name differs from their id, so sameness by key shows.
QString run(ChipInputTextFieldState &chips, const QString &script) {
    // Every signal adds one entry in the order it was emitted, so the joined log records each
    // redraw and report in sequence.
    QStringList log;
    QObject::connect(&chips, &ChipInputTextFieldState::changed, [&] { log << QStringLiteral("changed"); });
    QObject::connect(&chips, &ChipInputTextFieldState::chipAdded,
                     [&](const QVariant &item) { log << QStringLiteral("added ") + item.value<Person>().id; });
    QObject::connect(&chips, &ChipInputTextFieldState::chipRemoved,
                     [&](const QVariant &item) { log << QStringLiteral("removed ") + item.value<Person>().id; });
    QObject::connect(&chips, &ChipInputTextFieldState::inputFocusRequested,
                     [&](bool focus) { log << (focus ? QStringLiteral("focus") : QStringLiteral("blur")); });
    // Steps are separated by spaces, with empty steps skipped. The first character chooses the
    // operation and the rest becomes the person's id.
    for (const QString &op : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A person is built for every step. For p, r and < the id is empty and the person is not
        // used.
        const QVariant person = QVariant::fromValue(Person{op.mid(1), QStringLiteral("Name of ") + op.mid(1)});
        switch (op.at(0).toLatin1()) {
        case '+': chips.addItem(person); break;
        case '-': chips.removeItem(person); break;
        case 'p': chips.pauseItemAddition(); break;
        case 'r': chips.resumeItemAddition(); break;
        case '<': chips.removeLastItem(); break;
        // qFatal stops the whole test run on a mistyped script, not just the current row.
        default: qFatal("bad script step");
        }
    }
    return log.join(QStringLiteral(", "));
}

// Joins the chips' ids with commas, the same form as the items column.
QString idsOf(const ChipInputTextFieldState &chips) {
    QStringList ids;
    for (const QVariant &item : chips.items())
        ids << item.value<Person>().id;
    return ids.join(QLatin1Char(','));
}

}  // namespace

class ChipsFieldTest : public QObject {
    Q_OBJECT
private slots:
    // Columns: the script, the ids of the chips left afterwards, whether adding stays paused, and
    // the full report log. The rows show "changed" coming before "added" and "removed". Pausing
    // always reports blur and resuming always reports focus, but each redraws only when the flag
    // actually flips.
    void operations_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("items");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("reports");

        QTest::newRow("adds keep their order") << "+b +a +c" << "b,a,c" << false
                                               << "changed, added b, changed, added a, changed, added c";
        // The second add of id "a" emits nothing at all: an item that is already present is
        // recognised by its key.
        QTest::newRow("the same item twice is one chip") << "+a +a" << "a" << false << "changed, added a";
        QTest::newRow("removing an unknown item does nothing") << "+a -z" << "a" << false << "changed, added a";
        QTest::newRow("removing a middle chip keeps the rest in order")
            << "+a +b +c -b" << "a,c" << false
            << "changed, added a, changed, added b, changed, added c, changed, removed b";
        QTest::newRow("pause hides the input and takes the focus") << "+a p" << "a" << true
                                                                   << "changed, added a, changed, blur";
        QTest::newRow("pausing when paused only takes the focus") << "+a p p" << "a" << true
                                                                  << "changed, added a, changed, blur, blur";
        QTest::newRow("resume shows the input and gives the focus") << "+a p r" << "a" << false
                                                                    << "changed, added a, changed, blur, changed, focus";
        QTest::newRow("resuming when not paused only gives the focus") << "r" << "" << false << "focus";
        QTest::newRow("removing a chip that is not the last keeps the pause")
            << "+a +b p -a" << "b" << true << "changed, added a, changed, added b, changed, blur, changed, removed a";
        // Removing the last chip also clears the pause within that same change, so a single
        // "changed" comes before both focus and removed.
        QTest::newRow("removing the last chip resumes in the same change, then focuses")
            << "+a p -a" << "" << false << "changed, added a, changed, blur, changed, focus, removed a";
        QTest::newRow("removing the last chip focuses even when not paused")
            << "+a -a" << "" << false << "changed, added a, changed, focus, removed a";
        QTest::newRow("backspace removes the newest chip") << "+a +b <" << "a" << false
                                                           << "changed, added a, changed, added b, changed, removed b";
        QTest::newRow("backspace with no chips does nothing") << "<" << "" << false << "";
        // After removal "a" is no longer known, so adding it again appends it after "b".
        QTest::newRow("a removed item can come back, at the end") << "+a +b -a +a" << "b,a" << false
            << "changed, added a, changed, added b, changed, removed a, changed, added a";
    }
    void operations() {
        QFETCH(QString, script);
        QFETCH(QString, items);
        QFETCH(bool, paused);
        QFETCH(QString, reports);
        // A fresh field for each row, so no chips or pause carry over between rows.
        ChipInputTextFieldState chips;
        QCOMPARE(run(chips, script), reports);
        QCOMPARE(idsOf(chips), items);
        QCOMPARE(chips.paused(), paused);
        // The expected count comes from the items column: 0 when it is empty, otherwise the number
        // of commas plus one, so "b,a,c" gives 3.
        QCOMPARE(chips.count(), items.isEmpty() ? 0 : items.count(QLatin1Char(',')) + 1);
    }

    // defaultKey takes the key from a gadget's id property, from a map's "id" entry, or from plain
    // text itself.
    void keys_data() {
        QTest::addColumn<QVariant>("item");
        QTest::addColumn<QString>("key");
        QTest::newRow("gadget id") << QVariant::fromValue(Person{QStringLiteral("u1"), QStringLiteral("Ann")}) << "u1";
        QTest::newRow("map id") << QVariant(QVariantMap{{QStringLiteral("id"), QStringLiteral("u2")}}) << "u2";
        QTest::newRow("plain text") << QVariant(QStringLiteral("ann@example.org")) << "ann@example.org";
    }
    void keys() {
        QFETCH(QVariant, item);
        QFETCH(QString, key);
        QCOMPARE(ChipInputTextFieldState::defaultKey(item), key);
    }
};

QTEST_GUILESS_MAIN(ChipsFieldTest)
#include "tst_chips_field.moc"
