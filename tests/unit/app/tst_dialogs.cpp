// The dialogs' requests as the window sees them, and the answers the asking code gets back.

#include "dialogs/dialogs.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

// Registers the enums with the meta-type system so that QTest data columns can hold them.
Q_DECLARE_METATYPE(Dialogs::Kind)
Q_DECLARE_METATYPE(Dialogs::FileKind)

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Confirmations pass the view's answer straight through. Information and Alert return no
    // value, so the test counts finishing as true.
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
        // The copies share data with the originals. The checks below prove that the request kept
        // no extra reference.
        const QString titleHolder = title, textHolder = text, acceptHolder = accept;

        Dialogs dialogs;
        Dialogs::Kind shownKind{};
        QString shownTitle, shownText, shownAccept;
        // Stands in for the view: it records what it was shown and answers at once, inside the
        // signal, by the request id.
        connect(&dialogs, &Dialogs::requested, this,
                [&](int id, Dialogs::Kind k, const QString &t, const QString &x, const QString &a, const QString &) {
                    shownKind = k;
                    shownTitle = t;
                    shownText = x;
                    shownAccept = a;
                    // Answering while the signal is still being emitted must still complete the
                    // awaited task.
                    dialogs.answer(id, accepted);
                });
        bool answer = false;
        switch (kind) {
        case Dialogs::Kind::Confirmation:
            // waitFor runs an event loop until the coroutine finishes.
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
        // Dropping the view's copies leaves each text shared only by the test's two holders.
        // isDetached being false means a second reference still exists.
        shownTitle.clear();
        shownText.clear();
        shownAccept.clear();
        QVERIFY(!title.isDetached() && !titleHolder.isDetached());
        QVERIFY(!text.isDetached() && !textHolder.isDetached());
        QVERIFY(!accept.isDetached() && !acceptHolder.isDetached());
        title.clear();
        text.clear();
        accept.clear();
        // Clearing the originals leaves each holder as sole owner, so Dialogs keeps no copy once
        // the answer is in.
        QVERIFY(titleHolder.isDetached() && textHolder.isDetached() && acceptHolder.isDetached());
        // The shared data also comes through unchanged.
        QCOMPARE(titleHolder, QStringLiteral("Ban memberBan member"));
    }

    void aPickedFileComesBackAsItsPath_data() {
        QTest::addColumn<Dialogs::FileKind>("kind");
        QTest::addColumn<QUrl>("chosen");  // empty: cancelled
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("offered");  // a pattern the dialog offers
        QTest::addColumn<QString>("path");
        // The local path is decoded from the file URL: %20 becomes a space and the letter case is
        // kept.
        QTest::newRow("photo") << Dialogs::FileKind::Image << QUrl(QStringLiteral("file:///home/m/Photo%201.JPG"))
                               << "Upload a photo" << "*.JPG" << "/home/m/Photo 1.JPG";
        // A cancelled pick, given as an empty URL, returns an empty path.
        QTest::newRow("video, cancelled") << Dialogs::FileKind::Video << QUrl() << "Upload a video" << "*.mp4" << "";
        QTest::newRow("any file") << Dialogs::FileKind::AnyFile << QUrl(QStringLiteral("file:///tmp/notes"))
                                  << "Upload a file" << "*" << "/tmp/notes";
        // A URL that is not a local file also returns an empty path.
        QTest::newRow("not a local file") << Dialogs::FileKind::AnyFile << QUrl(QStringLiteral("https://x.test/a.pdf"))
                                          << "Upload a file" << "*" << "";
    }
    void aPickedFileComesBackAsItsPath() {
        QFETCH(Dialogs::FileKind, kind);
        QFETCH(QUrl, chosen);
        QFETCH(QString, title);
        QFETCH(QString, offered);
        QFETCH(QString, path);
        Dialogs dialogs;
        QString shownTitle;
        QStringList shownFilters;
        Dialogs::FileKind shownKind{};
        // Answered from the event loop, as a window does.
        connect(&dialogs, &Dialogs::fileRequested, this,
                [&](int id, Dialogs::FileKind k, const QString &t, const QStringList &filters) {
                    shownKind = k;
                    shownTitle = t;
                    shownFilters = filters;
                    // The queued call leaves the signal handler first, so the answer arrives after
                    // pickFile has started waiting.
                    QMetaObject::invokeMethod(&dialogs, [&dialogs, id, chosen] { dialogs.answerFile(id, chosen); },
                                              Qt::QueuedConnection);
                });
        QCOMPARE(QCoro::waitFor(dialogs.pickFile(kind)), path);
        QCOMPARE(shownKind, kind);
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownFilters.size(), 1);
        // Splits the single filter on spaces and parentheses so a bare pattern such as *.JPG can
        // be found among its words. The filter text is printed if the check fails.
        QVERIFY2(shownFilters.first().split(QRegularExpression(QStringLiteral("[ ()]"))).contains(offered),
                 qPrintable(shownFilters.first()));
    }

    // Answers carry the request id, so an answer with another id must leave the pending pick
    // waiting.
    void anAnswerToAnotherFileRequestIsNotTaken() {
        Dialogs dialogs;
        QList<int> ids;
        connect(&dialogs, &Dialogs::fileRequested, this, [&](int id) { ids << id; });
        // pickFile emits fileRequested before it returns, as the size check right after shows.
        QCoro::Task<QString> pick = dialogs.pickFile(Dialogs::FileKind::AnyFile);
        QCOMPARE(ids.size(), 1);
        dialogs.answerFile(ids.first() + 1, QUrl::fromLocalFile(QStringLiteral("/tmp/other")));
        // Lets any queued delivery run before checking that the task is still pending.
        QCoreApplication::processEvents();
        QVERIFY(!pick.isReady());
        dialogs.answerFile(ids.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/mine")));
        QCOMPARE(QCoro::waitFor(pick), QStringLiteral("/tmp/mine"));
    }
};

QTEST_GUILESS_MAIN(DialogsTest)
#include "tst_dialogs.moc"
