// The download cache against a scripted loopback server: progress with and without a
// known size, one transfer per address, cancelling, failures, finding a file again, safe
// names in separate folders, and clearing.

#include "download_cache.h"
#include "scripted_http_server.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::DownloadCache;
using platform::DownloadError;
using platform::DownloadRequest;
using Status = DownloadRequest::Status;
using Answer = ScriptedHttpServer::Answer;

// Registers Answer with the meta-type system so that QTest data columns can hold it, as
// failuresAreReportedAndLeaveNoFile_data does.
Q_DECLARE_METATYPE(Answer)

namespace {

// A repeating run of 23 characters from the seed: with size 25 and seed 'a' it is 'a' through 'w',
// then 'a', 'b', so lost, doubled or shifted bytes change the compared contents.
QByteArray bodyOf(int size, char seed = 'a') {
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char(seed + i % 23);
    return body;
}

// Every file below `folder`, relative to it.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    // Subdirectories are walked because each download lands in a folder of its own below the cache
    // folder, and Hidden makes dot-files count too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    // A missing or unreadable file yields an empty array, so the comparison fails instead of the
    // test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns a DownloadError into text prefixed by whether it was a cancel or a failure, so the waiting
// side gets a string instead of an exception.
QCoro::Task<QString> caught(QCoro::Task<QString> task) {
    try {
        co_return co_await task;
    } catch (const DownloadError &e) {
        co_return (e.cancelled() ? QStringLiteral("cancelled: ") : QStringLiteral("failed: ")) + QString::fromStdString(e.what());
    }
}

// The outcome result() gives: the path, or "failed: ..." / "cancelled: ...". (Caught inside
// a coroutine: QCoro::waitFor never returns from a task that throws.)
QString outcomeOf(QCoro::Task<QString> task) {
    return QCoro::waitFor(caught(std::move(task)));
}

QString outcomeOf(DownloadRequest *request) {
    return outcomeOf(request->result());
}

}  // namespace

class DownloadCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<DownloadCache> m_cache;

    // The cache's folder lies inside the per-test temporary directory, so removing that directory
    // removes every download.
    QString folder() const { return m_dir->path() + QStringLiteral("/downloads"); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_cache = std::make_unique<DownloadCache>(folder());
    }
    void cleanup() {
        // Torn down in the reverse order of init: the cache goes first while its server and folder
        // still exist, and the temporary directory last, deleting the files.
        m_cache.reset();
        m_server.reset();
        m_dir.reset();
    }

    void progressWhileTheBodyStreamsIntoAPartFile_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<double>("progress");
        // With a length of 200000 and the server holding after 100000 bytes, progress is 100000 /
        // 200000 = 0.5; in chunks the total is unknown (-1), so progress stays 0 and the request
        // reports itself indeterminate.
        QTest::newRow("with a length") << false << qint64(200000) << false << 0.5;
        QTest::newRow("in chunks, size unknown") << true << qint64(-1) << true << 0.0;
    }
    void progressWhileTheBodyStreamsIntoAPartFile() {
        QFETCH(bool, chunked);
        QFETCH(qint64, total);
        QFETCH(bool, indeterminate);
        QFETCH(double, progress);
        const QByteArray body = bodyOf(200000);
        // Answer fields as used here: status, body, whether to send in chunks, and how many bytes
        // go out before the server waits for release().
        m_server->answer(QStringLiteral("/report"), Answer{200, body, chunked, 100000});

        DownloadRequest *request = m_cache->fetch(m_server->url(QStringLiteral("/report?sig=1")), QStringLiteral("report.pdf"));
        // QTRY_COMPARE spins the event loop until the first 100000 bytes have arrived, since the
        // transfer runs asynchronously.
        QTRY_COMPARE(request->bytesReceived(), qint64(100000));
        QCOMPARE(request->bytesTotal(), total);
        QCOMPARE(request->indeterminate(), indeterminate);
        QCOMPARE(request->progress(), progress);
        QVERIFY(request->running());
        // Half the body is on disk under the ".part" name; nothing counts as cached yet.
        const QStringList partial = filesUnder(folder());
        QCOMPARE(partial.size(), 1);
        QVERIFY2(partial.first().endsWith(QLatin1String("/report.pdf.part")), qPrintable(partial.first()));
        QCOMPARE(QFileInfo(folder() + QLatin1Char('/') + partial.first()).size(), qint64(100000));
        QVERIFY(m_cache->cachedFile(request->url()).isEmpty());

        QSignalSpy status(request, &DownloadRequest::statusChanged);
        m_server->release();
        // Exactly one status change, from running to finished, once the rest of the body is sent.
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(request->status(), Status::Finished);
        QCOMPARE(request->progress(), 1.0);
        QVERIFY(request->filePath().endsWith(QLatin1String("/report.pdf")));
        QCOMPARE(contentsOf(request->filePath()), body);
        QCOMPARE(filesUnder(folder()).size(), 1);  // the ".part" file became the file
    }

    void requestsOfOneAddressShareOneTransfer() {
        const QByteArray body = bodyOf(5000);
        m_server->answer(QStringLiteral("/shared"), Answer{200, body, false, 1000});
        // Signed addresses of one file differ only in their query.
        DownloadRequest *first = m_cache->fetch(m_server->url(QStringLiteral("/shared?sig=1")), QStringLiteral("a.bin"));
        QTRY_COMPARE(first->bytesReceived(), qint64(1000));
        // Fetched while the first is still running, under a different title; the test expects no
        // second transfer.
        DownloadRequest *second = m_cache->fetch(m_server->url(QStringLiteral("/shared?sig=2")), QStringLiteral("b.bin"));
        QCOMPARE(second->bytesReceived(), qint64(1000));  // joins with the progress so far
        // Asked without any query at all, the transfer still counts as running, so transfers are
        // matched by the address without its query.
        QVERIFY(m_cache->isDownloading(m_server->url(QStringLiteral("/shared"))));

        m_server->release();
        const QString path = outcomeOf(first);
        // Both requests resolve to one file, named by the first request's title "a.bin"; the
        // second title "b.bin" is not used.
        QCOMPARE(outcomeOf(second), path);
        QCOMPARE(second->filePath(), path);
        QVERIFY(path.endsWith(QLatin1String("/a.bin")));
        QCOMPARE(m_server->requests(QStringLiteral("/shared")), 1);
    }

    void cancelling_data() {
        QTest::addColumn<bool>("secondRequester");
        QTest::newRow("the only requester: the transfer stops") << false;
        QTest::newRow("one of two: the other still gets the file") << true;
    }
    void cancelling() {
        QFETCH(bool, secondRequester);
        const QByteArray body = bodyOf(8000);
        m_server->answer(QStringLiteral("/big"), Answer{200, body, false, 4000});
        const QUrl url = m_server->url(QStringLiteral("/big"));
        DownloadRequest *first = m_cache->fetch(url);
        // In the second row a second requester joins the same transfer before any bytes arrive.
        DownloadRequest *second = secondRequester ? m_cache->fetch(url) : nullptr;
        QTRY_COMPARE(first->bytesReceived(), qint64(4000));

        // cancel() takes effect at once: the status is Cancelled without running the event loop,
        // and result() then throws a cancelling DownloadError.
        first->cancel();
        QCOMPARE(first->status(), Status::Cancelled);
        QVERIFY(outcomeOf(first).startsWith(QLatin1String("cancelled: ")));
        if (!secondRequester) {
            // With no other requester the transfer itself stops.
            QVERIFY(!m_cache->isDownloading(url));
            QCOMPARE(filesUnder(folder()), QStringList());  // neither the file nor its ".part"
            return;
        }
        // Cancelling one requester leaves the shared transfer running for the other, which still
        // receives the whole body.
        QVERIFY(m_cache->isDownloading(url));
        m_server->release();
        QCOMPARE(contentsOf(outcomeOf(second)), body);
        // The finished transfer does not bring the cancelled request back.
        QCOMPARE(first->status(), Status::Cancelled);
    }

    void failuresAreReportedAndLeaveNoFile_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("listening");
        const QByteArray body = bodyOf(3000);
        QTest::newRow("server error") << Answer{500, "internal error"} << true;
        QTest::newRow("not found") << Answer{404, "gone"} << true;
        // With no hold (-1), the fifth field cuts the connection after 1000 of the 3000 bytes, a
        // short body that must count as a failure both with a declared length and in chunks.
        QTest::newRow("cut off, with a length") << Answer{200, body, false, -1, 1000} << true;
        QTest::newRow("cut off, in chunks") << Answer{200, body, true, -1, 1000} << true;
        // The default Answer is never served: nothing listens on the port used.
        QTest::newRow("nobody listening") << Answer{} << false;
    }
    void failuresAreReportedAndLeaveNoFile() {
        QFETCH(Answer, answer);
        QFETCH(bool, listening);
        m_server->answer(QStringLiteral("/file"), answer);
        QUrl url = m_server->url(QStringLiteral("/file?sig=secret"));
        if (!listening) {
            // The probe gets a free port from the system and closes it again when it goes out of
            // scope at the end of this block, so the fetch finds no one listening there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            url.setPort(probe.serverPort());
        }
        DownloadRequest *request = m_cache->fetch(url, QStringLiteral("file.txt"));
        QTRY_VERIFY(!request->running());
        QCOMPARE(request->status(), Status::Failed);
        const QString outcome = outcomeOf(request);
        // "failed: " is 8 characters, so size > 10 requires a reason after the prefix.
        QVERIFY2(outcome.startsWith(QLatin1String("failed: ")) && outcome.size() > 10, qPrintable(outcome));
        // Signed addresses carry keys; the text goes to logs.
        QVERIFY2(!outcome.contains(QLatin1String("secret")) && !outcome.contains(QLatin1String("127.0.0.1")),
                 qPrintable(outcome));
        // A failure leaves neither the file nor its ".part" behind and records nothing in the
        // cache.
        QCOMPARE(filesUnder(folder()), QStringList());
        QVERIFY(m_cache->cachedFile(url).isEmpty());

        // Asking again tries again.
        if (listening) {
            m_server->answer(QStringLiteral("/file"), Answer{200, "fine"});
            QCOMPARE(contentsOf(outcomeOf(m_cache->fetch(url, QStringLiteral("file.txt")))), QByteArray("fine"));
            // Two requests reach the server: the failure was not remembered, so the second fetch
            // went out again.
            QCOMPARE(m_server->requests(QStringLiteral("/file")), 2);
        }
    }

    void anAddressThatCannotBeFetchedFailsAtOnce() {
        // A relative address with no scheme fails synchronously, with a reason in errorText,
        // before the event loop runs.
        DownloadRequest *request = m_cache->fetch(QUrl(QStringLiteral("no/scheme")));
        QCOMPARE(request->status(), Status::Failed);
        QVERIFY(!request->errorText().isEmpty());
    }

    void aFinishedFileIsFoundAgainWithoutARequest() {
        m_server->answer(QStringLiteral("/doc"), Answer{200, "document"});
        // download() gives a task for the finished path, which outcomeOf waits on.
        const QString path = outcomeOf(
            m_cache->download(m_server->url(QStringLiteral("/doc?sig=a")), QStringLiteral("report.pdf")));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("report.pdf"));

        // Another query, a fresh cache over the same folder (the next run): no request.
        DownloadCache nextRun(folder());
        const QUrl again = m_server->url(QStringLiteral("/doc?sig=b"));
        // A new DownloadCache over the same folder finds the file on disk for a different query,
        // without any request.
        QCOMPARE(nextRun.cachedFile(again), path);
        // The other title is ignored: the existing file is handed back, already Finished, and the
        // server sees no second request.
        DownloadRequest *request = nextRun.fetch(again, QStringLiteral("other-name.pdf"));
        QCOMPARE(request->status(), Status::Finished);
        QCOMPARE(request->filePath(), path);
        QCOMPARE(m_server->requests(QStringLiteral("/doc")), 1);

        // A file the member deleted is fetched again.
        QVERIFY(QFile::remove(path));
        // With the file gone the cache fetches it again, to the same path, and the server counts a
        // second request.
        QCOMPARE(outcomeOf(nextRun.download(again, QStringLiteral("report.pdf"))), path);
        QCOMPARE(m_server->requests(QStringLiteral("/doc")), 2);
    }

    void namesFromSendersStayInTheirOwnFolders() {
        m_server->answer(QStringLiteral("/one"), Answer{200, "one"});
        m_server->answer(QStringLiteral("/two"), Answer{200, "two"});
        // A title that climbs out of the folder is cut to its last segment, and two addresses with
        // the same title get separate folders, so neither file overwrites the other.
        const QString title = QStringLiteral("../../report.pdf");
        const QString one = outcomeOf(m_cache->download(m_server->url(QStringLiteral("/one")), title));
        const QString two = outcomeOf(m_cache->download(m_server->url(QStringLiteral("/two")), title));
        QVERIFY(one != two);
        for (const QString &path : {one, two}) {
            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("report.pdf"));
            QVERIFY2(QFileInfo(path).absolutePath().startsWith(folder() + QLatin1Char('/')), qPrintable(path));
        }
        QCOMPARE(contentsOf(one), QByteArray("one"));
        QCOMPARE(contentsOf(two), QByteArray("two"));
        // Without a name, the address's last segment names the file.
        m_server->answer(QStringLiteral("/files/scan copy.png"), Answer{200, "png"});
        // The percent-encoded blank in the last segment is decoded for the file name.
        const QString unnamed = outcomeOf(m_cache->download(m_server->url(QStringLiteral("/files/scan%20copy.png"))));
        QCOMPARE(QFileInfo(unnamed).fileName(), QStringLiteral("scan copy.png"));
    }

    void aPreviewGetsACopyNamedWithTheAddressExtension_data() {
        QTest::addColumn<QString>("urlPath");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("previewed");  // the file name handed to the preview
        // The copy takes the title's base name with the address's extension when they differ; none
        // is made when the extensions match regardless of case, or when the address has none.
        QTest::newRow("extensions differ") << "/a/report.docx" << "report.bin" << "report.docx";
        QTest::newRow("title without extension") << "/a/report.docx" << "report" << "report.docx";
        QTest::newRow("same extension") << "/a/report.pdf" << "Report.PDF" << "Report.PDF";
        QTest::newRow("address without extension") << "/a/download" << "report.bin" << "report.bin";
    }
    void aPreviewGetsACopyNamedWithTheAddressExtension() {
        QFETCH(QString, urlPath);
        QFETCH(QString, title);
        QFETCH(QString, previewed);
        m_server->answer(urlPath, Answer{200, "contents"});
        const QUrl url = m_server->url(urlPath + QStringLiteral("?sig=1"));
        const QString downloaded = outcomeOf(m_cache->download(url, title));
        const QString preview = platform::previewablePath(downloaded, url);
        QCOMPARE(QFileInfo(preview).fileName(), previewed);
        // The copy sits beside the download, so clearing the cache folder removes it as well.
        QCOMPARE(QFileInfo(preview).absolutePath(), QFileInfo(downloaded).absolutePath());
        QCOMPARE(contentsOf(preview), QByteArray("contents"));
        QCOMPARE(platform::previewablePath(downloaded, url), preview);  // a second look reuses it
        // clear() returns true, and the empty listing after it shows the preview copy went too.
        QVERIFY(m_cache->clear());
        QCOMPARE(filesUnder(folder()), QStringList());
    }

    void clearingCancelsAndDeletesEverything() {
        m_server->answer(QStringLiteral("/done"), Answer{200, "done"});
        m_server->answer(QStringLiteral("/running"), Answer{200, bodyOf(4000), false, 2000});
        const QUrl done = m_server->url(QStringLiteral("/done"));
        outcomeOf(m_cache->download(done));
        DownloadRequest *running = m_cache->fetch(m_server->url(QStringLiteral("/running")));
        QTRY_COMPARE(running->bytesReceived(), qint64(2000));

        // clear() cancels the running transfer at once, deletes the finished file and the partial
        // one, and forgets the cached address.
        QVERIFY(m_cache->clear());
        QCOMPARE(running->status(), Status::Cancelled);
        QCOMPARE(filesUnder(folder()), QStringList());
        QVERIFY(m_cache->cachedFile(done).isEmpty());
        // Fetching the cleared address again reaches the server a second time.
        outcomeOf(m_cache->download(done));
        QCOMPARE(m_server->requests(QStringLiteral("/done")), 2);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(DownloadCacheTest)
#include "tst_download_cache.moc"
