// The system file opener: files open through the desktop services (caught here by a URL
// handler), and "show in folder" asks the file manager on the session bus, or opens the
// folder when there is none. Runs on a private session bus.

#include "file_opener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for the applications that open what the desktop services hand out.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// A file manager on the bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

}  // namespace

class FileOpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    OpenedUrls m_opened;

    QString makeFile(const QString &name) {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return file.fileName();
    }

private slots:
    void init() {
        m_opened.urls.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }
    void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void opensAnExistingFileOnly() {
        platform::SystemFileOpener opener;
        const QString path = makeFile(QStringLiteral("report one.pdf"));
        QVERIFY(opener.open(path));
        QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(!opener.open(m_dir.filePath(QStringLiteral("missing.pdf"))));
        QVERIFY(!opener.showInFolder(m_dir.filePath(QStringLiteral("missing.pdf"))));
        QCOMPARE(m_opened.urls.size(), 1);
    }

    void showInFolder_data() {
        QTest::addColumn<bool>("fileManagerRuns");
        QTest::newRow("the file manager selects the file") << true;
        QTest::newRow("no file manager: the folder opens") << false;
    }
    void showInFolder() {
        QFETCH(bool, fileManagerRuns);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
        // Served from a connection of its own, as another program would.
        FakeFileManager fileManager;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
        if (fileManagerRuns) {
            QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService(kService));
        }
        const QString path = makeFile(QStringLiteral("shown file.txt"));

        QVERIFY(platform::SystemFileOpener().showInFolder(path));
        if (fileManagerRuns) {
            QTRY_COMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(path).toString()});
            QCOMPARE(m_opened.urls, QList<QUrl>());
            bus.unregisterService(kService);
            bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        } else {
            QTRY_COMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }
};

QTEST_MAIN(FileOpenerTest)
#include "tst_file_opener.moc"
