// The member title walk: names that fit in the line are taken in order, a name that does
// not fit is skipped and the walk goes on, the rest is counted as "+ k".

#include "presenters/member_title.h"

#include <QTest>

class MemberTitleTest : public QObject {
    Q_OBJECT
private slots:
    void walk_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("title");
        QTest::newRow("no members") << QStringList{} << 20.0 << QString();
        QTest::newRow("all fit") << QStringList{"Ann", "Bob"} << 20.0 << "Ann, Bob";
        // 3 + 3 = 6 is not below 6: the second name is left out.
        QTest::newRow("sum must stay below the width") << QStringList{"Ann", "Bob"} << 6.0 << "Ann + 1";
        QTest::newRow("fractional width") << QStringList{"Ann", "Bob"} << 6.5 << "Ann, Bob";
        // The long name is skipped, the short one after it still fits.
        QTest::newRow("misfit skipped, walk goes on")
            << QStringList{"Ann", "Maximilian", "Bo", "Christopher"} << 10.0 << "Ann, Bo + 2";
        QTest::newRow("none fits") << QStringList{"Maximilian", "Christopher"} << 5.0 << "+ 2";
    }
    void walk() {
        QFETCH(QStringList, names);
        QFETCH(double, width);
        QFETCH(QString, title);
        QCOMPARE(memberTitle(names, width), title);
    }
};

QTEST_APPLESS_MAIN(MemberTitleTest)
#include "tst_member_title.moc"
