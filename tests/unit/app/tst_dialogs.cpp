// The dialogs' requests as the window sees them, and the answers the asking code gets back.

#include "dialogs/dialogs.h"

#include <QCoroTask>
#include <QTest>

Q_DECLARE_METATYPE(Dialogs::Kind)

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void eachRequestReachesTheViewAndReleasesItsTexts_data() {
        QTest::addColumn<Dialogs::Kind>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("expected");
        QTest::newRow("sheet, confirmed") << Dialogs::Kind::Confirmation << true << true;
        QTest::newRow("sheet, refused") << Dialogs::Kind::Confirmation << false << false;
        QTest::newRow("dialog, confirmed") << Dialogs::Kind::ConfirmationDialog << true << true;
        QTest::newRow("dialog, closed") << Dialogs::Kind::ConfirmationDialog << false << false;
        QTest::newRow("information") << Dialogs::Kind::Information << true << true;
        QTest::newRow("alert") << Dialogs::Kind::Alert << true << true;
    }
    void eachRequestReachesTheViewAndReleasesItsTexts() {
        QFETCH(Dialogs::Kind, kind);
        QFETCH(bool, accepted);
        QFETCH(bool, expected);
        // Texts shared with a second holder, as the translation tables share theirs: once the
        // request is over, both holders must still share one intact copy.
        QString title = QStringLiteral("Ban member").repeated(2);
        QString text = QStringLiteral("Are you sure?").repeated(2);
        QString accept = QStringLiteral("BAN").repeated(2);
        const QString titleHolder = title, textHolder = text, acceptHolder = accept;

        Dialogs dialogs;
        Dialogs::Kind shownKind{};
        QString shownTitle, shownText, shownAccept;
        connect(&dialogs, &Dialogs::requested, this,
                [&](int id, Dialogs::Kind k, const QString &t, const QString &x, const QString &a, const QString &) {
                    shownKind = k;
                    shownTitle = t;
                    shownText = x;
                    shownAccept = a;
                    dialogs.answer(id, accepted);
                });
        bool answer = false;
        switch (kind) {
        case Dialogs::Kind::Confirmation:
            answer = QCoro::waitFor(dialogs.confirm(title, text, accept, QStringLiteral("CANCEL")));
            break;
        case Dialogs::Kind::ConfirmationDialog:
            answer = QCoro::waitFor(dialogs.confirmDialog(title, text, accept, QStringLiteral("CANCEL")));
            break;
        case Dialogs::Kind::Information:
            QCoro::waitFor(dialogs.inform(title, text, accept));
            answer = true;
            break;
        case Dialogs::Kind::Alert:
            QCoro::waitFor(dialogs.alert(title, text, accept));
            answer = true;
            break;
        }
        QCOMPARE(answer, expected);
        QCOMPARE(shownKind, kind);
        QCOMPARE(shownTitle, titleHolder);
        QCOMPARE(shownText, textHolder);
        QCOMPARE(shownAccept, acceptHolder);
        shownTitle.clear();
        shownText.clear();
        shownAccept.clear();
        QVERIFY(!title.isDetached() && !titleHolder.isDetached());
        QVERIFY(!text.isDetached() && !textHolder.isDetached());
        QVERIFY(!accept.isDetached() && !acceptHolder.isDetached());
        title.clear();
        text.clear();
        accept.clear();
        QVERIFY(titleHolder.isDetached() && textHolder.isDetached() && acceptHolder.isDetached());
        QCOMPARE(titleHolder, QStringLiteral("Ban memberBan member"));
    }
};

QTEST_GUILESS_MAIN(DialogsTest)
#include "tst_dialogs.moc"
