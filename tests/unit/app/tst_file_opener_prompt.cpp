// Opening a downloaded file for the member: programs only after a yes, failures told in a
// snack bar, addresses that are no local file refused.

#include "dialogs/dialogs.h"
#include "dialogs/file_opener_prompt.h"
#include "file_opener.h"
#include "url_opener.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for Dialogs without showing anything. It answers confirmations from confirmAnswer and
// records each question as "title | question" and each snack-bar text.
class ScriptedDialogs : public Dialogs {
public:
    bool confirmAnswer = false;
    QStringList asked;
    QStringList snackBars;
    // Returns without suspending, so the task is ready at once.
    QCoro::Task<bool> confirmDialog(QString title, QString question, QString, QString) override {
        asked << title + QStringLiteral(" | ") + question;
        co_return confirmAnswer;
    }
    void showSnackBar(const QString &text, int, bool) override { snackBars << text; }
};

}  // namespace

class FileOpenerPromptTest : public QObject {
    Q_OBJECT

    platform::RecordingFileOpener m_opener;

private slots:
    // Empties the recording opener before each case and installs it as current. cleanup unsets it
    // so no later test sees this member.
    void init() {
        m_opener = {};
        platform::FileOpener::setCurrent(&m_opener);
    }
    void cleanup() { platform::FileOpener::setCurrent(nullptr); }

    void opening_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asAddress");      // handed over as a "file:" address
        QTest::addColumn<bool>("confirm");        // the member's answer, when asked
        QTest::addColumn<bool>("systemOpens");    // what the system's opener answers
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("toldCannotLaunch");
        // Documents open without asking. Programs ask first, and only a yes reaches the system
        // opener.
        QTest::newRow("document") << "report.pdf" << false << false << true << true << false << false;
        // A file: address is turned back into its local path, spaces included, before opening.
        QTest::newRow("document as a file address") << "my report.pdf" << true << false << true << true << false << false;
        QTest::newRow("no application for it") << "data.xyz" << false << false << false << false << false << true;
        QTest::newRow("program, confirmed") << "setup.exe" << false << true << true << true << true << false;
        QTest::newRow("program, declined") << "install.sh" << false << false << true << false << true << false;
        // Confirmed but refused by the system: the member is told "Cannot launch the url".
        QTest::newRow("program confirmed, cannot start") << "tool.desktop" << false << true << false << false << true << true;
    }
    void opening() {
        QFETCH(QString, name);
        QFETCH(bool, asAddress);
        QFETCH(bool, confirm);
        QFETCH(bool, systemOpens);
        QFETCH(bool, opened);
        QFETCH(bool, asked);
        QFETCH(bool, toldCannotLaunch);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScriptedDialogs dialogs;
        dialogs.confirmAnswer = confirm;
        m_opener.result = systemOpens;

        const QString given = asAddress ? QUrl::fromLocalFile(path).toString() : path;
        QCOMPARE(QCoro::waitFor(openFileForMember(&dialogs, given)), opened);
        QCOMPARE(dialogs.asked, asked ? QStringList{openProgramTitle() + " | " + openProgramQuestion(name)} : QStringList());
        // The system opener is called unless the member was asked and said no.
        const bool reachedSystem = !asked || confirm;
        QCOMPARE(m_opener.opened, reachedSystem ? QStringList{path} : QStringList());
        QCOMPARE(dialogs.snackBars,
                 toldCannotLaunch ? QStringList{QStringLiteral("Cannot launch the url")} : QStringList());
    }

    void aWebAddressIsNoFile() {
        ScriptedDialogs dialogs;
        // Web addresses are refused before any opener is called, and each one adds one snack bar
        // carrying kLaunchError.
        QVERIFY(!QCoro::waitFor(openFileForMember(&dialogs, QStringLiteral("https://cdn.test/setup.exe"))));
        QVERIFY(!showFileInFolder(&dialogs, QStringLiteral("https://cdn.test/report.pdf")));
        QCOMPARE(m_opener.opened, QStringList());
        QCOMPARE(m_opener.shown, QStringList());
        QCOMPARE(dialogs.snackBars, QStringList(2, platform::UrlOpener::kLaunchError));
    }

    void showInFolder_data() {
        QTest::addColumn<bool>("systemShows");
        QTest::newRow("shown") << true;
        QTest::newRow("no file manager") << false;
    }
    void showInFolder() {
        QFETCH(bool, systemShows);
        ScriptedDialogs dialogs;
        m_opener.result = systemShows;
        // The file: address is decoded to /tmp/a b.pdf and passed to the opener even when the
        // opener fails. A failure adds exactly one snack bar.
        QCOMPARE(showFileInFolder(&dialogs, QStringLiteral("file:///tmp/a%20b.pdf")), systemShows);
        QCOMPARE(m_opener.shown, QStringList{QStringLiteral("/tmp/a b.pdf")});
        QCOMPARE(dialogs.snackBars.size(), systemShows ? 0 : 1);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(FileOpenerPromptTest)
#include "tst_file_opener_prompt.moc"
