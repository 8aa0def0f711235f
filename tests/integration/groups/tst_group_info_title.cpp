// The group info screen's title: the order of its rules and the walk over the other
// members' names that fit the width (W/16 characters), with "+ k" for the rest.

#include "group_info_title.h"

#include <QTest>

// Checks the two title helpers row by row: memberWalkTitle for the walk over names, and groupTitle
// for which source of a title wins.
class GroupInfoTitleTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's limit is width / 16; a name is taken only while the running total of taken name
    // lengths stays strictly below it, and the separators are not counted.
    void walk_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("title");
        const QStringList annBo{QStringLiteral("Ann"), QStringLiteral("Bo")};
        // 160 / 16 = 10 characters: 3 + 2 = 5 < 10, both fit; the blank stays.
        QTest::newRow("all fit, blank kept") << annBo << 160.0 << QStringLiteral("Ann, Bo ");
        // 80 / 16 = 5: Ann (3 < 5) taken, then 3 + 2 = 5 is not below 5.
        QTest::newRow("strictly below the limit") << annBo << 80.0 << QStringLiteral("Ann + 1");
        // 96 / 16 = 6: Bartholomew (11) is skipped but the walk goes on, Ann makes 3 and Bo makes
        // 5, still below 6, so only the skipped name is left over.
        QTest::newRow("long first name skipped, later short taken")
            << QStringList{QStringLiteral("Bartholomew"), QStringLiteral("Ann"), QStringLiteral("Bo")} << 96.0
            << QStringLiteral("Ann, Bo + 1");
        // 64 / 16 = 4 and both names are longer, so nothing is taken and the title is only the
        // leading blank and the count.
        QTest::newRow("none fits") << QStringList{QStringLiteral("Bartholomew"), QStringLiteral("Christabel")} << 64.0
                                   << QStringLiteral(" + 2");
        // A limit of 0 takes nothing, since no length is below 0.
        QTest::newRow("zero width") << annBo << 0.0 << QStringLiteral(" + 2");
        // 160 / 16 = 10: Ann, Cy and Dee make 3, 5 and 8; Eve would make 11, so only Eve is
        // counted.
        QTest::newRow("running count, not each name alone")
            << QStringList{QStringLiteral("Ann"), QStringLiteral("Cy"), QStringLiteral("Dee"), QStringLiteral("Eve")}
            << 160.0 << QStringLiteral("Ann, Cy, Dee + 1");
    }
    void walk() {
        QFETCH(QStringList, names);
        QFETCH(double, width);
        QFETCH(QString, title);
        QCOMPARE(memberWalkTitle(names, width), title);
    }

    // Rows rank the sources: not loaded gives the loading text, then the support name, then the
    // group's own name, then the member walk, and with no other members the no-title text.
    void rules_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QVariant>("support");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("title");
        const QStringList others{QStringLiteral("Ann")};
        QTest::newRow("loading") << false << QVariant() << QVariant(QStringLiteral("Garden")) << others
                                 << QStringLiteral("Loading...");
        QTest::newRow("support name first") << true << QVariant(QStringLiteral("Help")) << QVariant(QStringLiteral("Garden"))
                                            << others << QStringLiteral("Help");
        QTest::newRow("own name") << true << QVariant() << QVariant(QStringLiteral("Garden")) << others
                                  << QStringLiteral("Garden");
        // A name that is set but empty still wins over the members.
        QTest::newRow("empty name is still a name") << true << QVariant() << QVariant(QString()) << others << QString();
        // Width 800 gives a limit of 50 characters, so Ann fits and the walk's trailing blank
        // remains.
        QTest::newRow("members") << true << QVariant() << QVariant() << others << QStringLiteral("Ann ");
        QTest::newRow("nobody else") << true << QVariant() << QVariant() << QStringList() << QStringLiteral("No title");
    }
    void rules() {
        QFETCH(bool, loaded);
        QFETCH(QVariant, support);
        QFETCH(QVariant, name);
        QFETCH(QStringList, others);
        QFETCH(QString, title);
        GroupTitleParts parts;
        parts.loaded = loaded;
        // An invalid variant leaves the field unset, which is how a row tells no name apart from
        // an empty one.
        if (support.isValid())
            parts.supportName = support.toString();
        if (name.isValid())
            parts.name = name.toString();
        parts.otherMemberNames = others;
        QCOMPARE(groupTitle(parts, 800, QStringLiteral("Loading..."), QStringLiteral("No title")), title);
    }
};

QTEST_GUILESS_MAIN(GroupInfoTitleTest)
#include "tst_group_info_title.moc"
