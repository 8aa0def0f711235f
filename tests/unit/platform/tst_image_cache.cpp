// The image cache against a local HTTP server: pictures come decoded at the size asked,
// each file is fetched once (memory, then disk), the CDN's smaller file is asked for,
// dropped loads stop their fetch, and bad answers give errors.

#include "image_cache.h"
#include "image_disk_store.h"
#include "image_http_fixture.h"
#include "test_pictures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using platform::ImageCache;
using platform::ImageFit;
using platform::ImageLoad;

// Every slot talks to one local HTTP server held in m_http; init empties its request log before
// each slot, so the request counts and the exact request lists compared below start from zero in
// every test.
class ImageCacheTest : public QObject {
    Q_OBJECT
    ImageHttpFixture m_http;
    // The 3000×2000 JPEG served as /photo.jpg; refusesFilesAboveTheDownloadLimit sets its download
    // limits from this byte count.
    QByteArray m_photo = jpegPicture(3000, 2000);

    // Only the disk directory is set, inside the caller's temporary directory, so no test sees
    // files another test stored; fetchesEachFileOnce passes one directory to two caches to reach
    // the first one's disk copy.
    static ImageCache::Options options(const QTemporaryDir &dir) {
        ImageCache::Options o;
        o.diskDirectory = dir.filePath(QStringLiteral("images"));
        return o;
    }
    // Waits for the load; its picture (null on error).
    static QImage wait(ImageLoad *load) {
        // isFinished is checked first because a load that has already ended would have emitted
        // finished before the spy existed. After ten seconds without the signal a null image comes
        // back, which the callers read as failure.
        if (!load->isFinished()) {
            QSignalSpy finished(load, &ImageLoad::finished);
            if (!finished.wait(10000))
                return {};
        }
        return load->image();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_http.listen());
        m_http.answers[QStringLiteral("/photo.jpg")] = {200, m_photo};
        m_http.answers[QStringLiteral("/broken.jpg")] = {200, "this is no picture"};
        m_http.answers[QStringLiteral("/gone.jpg")] = {404, "not found"};
        // The third field marks /held.jpg: the dropped-load tests expect its request to stay
        // unanswered until the client closes it, and those closes are counted in closedHeld.
        m_http.answers[QStringLiteral("/held.jpg")] = {200, {}, true};
    }
    void init() { m_http.requests.clear(); }

    void decodesWithinTheSizeAsked() {
        QTemporaryDir dir;
        ImageCache cache(options(dir));
        const auto load = cache.load(m_http.url(QStringLiteral("/photo.jpg")), QSize(300, 200));
        const QImage image = wait(load.get());
        QVERIFY2(!image.isNull(), qPrintable(load->errorString()));
        QVERIFY(image.width() <= 300 && image.height() <= 200);
        // 3000×2000 scaled by 0.1 is exactly 300×200, so fitting inside the box also means filling
        // it.
        QCOMPARE(image.size(), QSize(300, 200));
        // One decoded picture at four bytes a pixel: 300 × 200 × 4 = 240000 bytes.
        QVERIFY(cache.memoryBytesUsed() <= 300 * 200 * 4);
    }

    void fetchesEachFileOnce() {
        QTemporaryDir dir;
        // The two addresses differ only in their query, as a re-signed address would; requestsFor
        // counts by path, so a count of 1 means the file was fetched once under either address.
        const QUrl signedOnce = m_http.url(QStringLiteral("/photo.jpg?sig=one&expires=1"));
        const QUrl signedAgain = m_http.url(QStringLiteral("/photo.jpg?sig=two&expires=2"));
        {
            ImageCache cache(options(dir));
            // Two views at once share the fetch.
            const auto first = cache.load(signedOnce, QSize(300, 200));
            const auto second = cache.load(signedOnce, QSize(300, 200));
            QVERIFY(!wait(first.get()).isNull());
            QVERIFY(!wait(second.get()).isNull());
            // Both loads were started before either finished, yet the server saw a single request.
            QCOMPARE(m_http.requestsFor(QStringLiteral("/photo.jpg")), 1);
            // From memory, though the address was signed anew.
            const auto again = cache.load(signedAgain, QSize(300, 200));
            QVERIFY(!wait(again.get()).isNull());
            // Another size: decoded again from the file kept on disk.
            const auto larger = cache.load(signedAgain, QSize(600, 400));
            QCOMPARE(wait(larger.get()).size(), QSize(600, 400));
            // Still one request: the 600×400 picture came without the network.
            QCOMPARE(m_http.requestsFor(QStringLiteral("/photo.jpg")), 1);
        }
        // The next run finds it on disk.
        ImageCache nextRun(options(dir));
        // A new cache on the same directory, with nothing in memory yet.
        const auto load = nextRun.load(signedAgain, QSize(150, 100));
        QCOMPARE(wait(load.get()).size(), QSize(150, 100));
        QCOMPARE(m_http.requestsFor(QStringLiteral("/photo.jpg")), 1);

        // Until the cache is cleared.
        nextRun.clear();
        // Polled, because the directory is only expected to be empty some time after clear
        // returns.
        QTRY_VERIFY(QDir(dir.filePath(QStringLiteral("images"))).isEmpty());
        const auto afterClear = nextRun.load(signedAgain, QSize(150, 100));
        QVERIFY(!wait(afterClear.get()).isNull());
        // The second request shows that the file was fetched again once the disk copy was gone.
        QCOMPARE(m_http.requestsFor(QStringLiteral("/photo.jpg")), 2);
    }

    void asksTheCdnForTheSmallerFile() {
        QTemporaryDir dir;
        ImageCache::Options o = options(dir);
        // sizedUrl rewrites the address before it is fetched; this one appends w and h after the
        // existing sig item, as a resizing CDN would expect.
        o.sizedUrl = [](const QUrl &url, QSize size, ImageFit) {
            QUrl sized = url;
            QUrlQuery query(url);
            query.addQueryItem(QStringLiteral("w"), QString::number(size.width()));
            query.addQueryItem(QStringLiteral("h"), QString::number(size.height()));
            sized.setQuery(query);
            return sized;
        };
        ImageCache cache(o);
        const auto small = cache.load(m_http.url(QStringLiteral("/photo.jpg?sig=a")), QSize(300, 200));
        QVERIFY(!wait(small.get()).isNull());
        // An exact list, possible because init emptied requests: one request carrying both the
        // signature and the size.
        QCOMPARE(m_http.requests, QStringList{QStringLiteral("/photo.jpg?sig=a&w=300&h=200")});
        // A resized file is another file: another size is fetched, not taken from disk.
        const auto larger = cache.load(m_http.url(QStringLiteral("/photo.jpg?sig=a")), QSize(600, 400));
        QVERIFY(!wait(larger.get()).isNull());
        QCOMPARE(m_http.requests.last(), QStringLiteral("/photo.jpg?sig=a&w=600&h=400"));
    }

    void droppedLoadStopsItsFetch() {
        QTemporaryDir dir;
        ImageCache cache(options(dir));
        QSignalSpy requested(&m_http, &ImageHttpFixture::requested);
        auto load = cache.load(m_http.url(QStringLiteral("/held.jpg")), QSize(100, 100));
        // Waiting until the server holds the request means the drop below cancels a fetch in
        // flight, not one that was never sent.
        QVERIFY(requested.wait());
        QCOMPARE(cache.pendingCount(), 1);
        const int closedBefore = m_http.closedHeld;
        load.reset();
        // pendingCount must fall as soon as reset returns, while the server only sees the closed
        // connection later over the socket, hence QTRY_COMPARE on the next line.
        QCOMPARE(cache.pendingCount(), 0);
        QTRY_COMPARE(m_http.closedHeld, closedBefore + 1);
    }

    void oneViewLeavingKeepsTheFetchForTheOther() {
        QTemporaryDir dir;
        ImageCache cache(options(dir));
        auto leaving = cache.load(m_http.url(QStringLiteral("/photo.jpg")), QSize(30, 20));
        // Same address and size as leaving, so the two share one fetch; dropping leaving must not
        // cancel it for staying.
        const auto staying = cache.load(m_http.url(QStringLiteral("/photo.jpg")), QSize(30, 20));
        leaving.reset();
        QCOMPARE(wait(staying.get()).size(), QSize(30, 20));
    }

    void badAnswersGiveErrors_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a picture") << QStringLiteral("/broken.jpg") << QStringLiteral("cannot be read");
        QTest::newRow("HTTP 404") << QStringLiteral("/gone.jpg") << QStringLiteral("HTTP 404");
    }
    void badAnswersGiveErrors() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QTemporaryDir dir;
        ImageCache cache(options(dir));
        // The query carries the word secret so the test can check that no error text repeats the
        // address's query.
        const QUrl url = m_http.url(path + QStringLiteral("?sig=secret"));
        // Two rounds on one cache: requestsFor equal to attempt after each round shows the failure
        // was not remembered and the second load asked the server again.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto load = cache.load(url, QSize(100, 100));
            QVERIFY(wait(load.get()).isNull());
            QVERIFY2(load->errorString().contains(error), qPrintable(load->errorString()));
            QVERIFY(!load->errorString().contains(QLatin1String("secret")));
            // Nothing of a failure is kept: the next view tries again.
            QCOMPARE(m_http.requestsFor(path), attempt);
        }
    }

    void refusesFilesAboveTheDownloadLimit() {
        QTemporaryDir dir;
        ImageCache::Options o = options(dir);
        // One byte under the file's size is refused with this exact message; the second cache
        // allows exactly the file's size and succeeds, so the limit includes its own value.
        o.largestDownload = m_photo.size() - 1;
        ImageCache cache(o);
        const auto load = cache.load(m_http.url(QStringLiteral("/photo.jpg")), QSize(30, 20));
        QVERIFY(wait(load.get()).isNull());
        QCOMPARE(load->errorString(), QStringLiteral("The picture is too large."));
        o.largestDownload = m_photo.size();
        ImageCache roomy(o);
        const auto fits = roomy.load(m_http.url(QStringLiteral("/photo.jpg")), QSize(30, 20));
        QVERIFY(!wait(fits.get()).isNull());
    }

    void refusesWhatIsNoPictureAddress_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/a.jpg"));
        QTest::newRow("relative") << QUrl(QStringLiteral("a.jpg"));
    }
    void refusesWhatIsNoPictureAddress() {
        QFETCH(QUrl, url);
        // Default options, with no disk directory; each of these addresses must still end in a
        // null picture and a non-empty error.
        ImageCache cache({});
        const auto load = cache.load(url, QSize(10, 10));
        QVERIFY(wait(load.get()).isNull());
        QVERIFY(!load->errorString().isEmpty());
    }

    void readsLocalFiles() {
        QTemporaryDir dir;
        // The space in the name checks that a local path survives the trip through
        // QUrl::fromLocalFile.
        const QString path = dir.filePath(QStringLiteral("local photo.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_photo);
        file.close();
        ImageCache cache(options(dir));
        // Crop of 3000×2000 into 90×90 must fill the square exactly rather than fit inside it.
        const auto load = cache.load(QUrl::fromLocalFile(path), QSize(90, 90), ImageFit::Crop);
        QCOMPARE(wait(load.get()).size(), QSize(90, 90));
        const auto missing = cache.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.jpg"))), QSize(90, 90));
        QVERIFY(wait(missing.get()).isNull());
        QVERIFY(!missing->errorString().isEmpty());
    }

    void memoryStaysWithinItsBudget() {
        QTemporaryDir dir;
        ImageCache::Options o = options(dir);
        o.memoryBytes = 3 * 300 * 200 * 4;  // three decoded thumbnails
        ImageCache cache(o);
        // Eight pictures of 240000 bytes each (3000×2000 fits 300×(200+i) at 300×200) would total
        // 1920000 bytes against the 720000-byte budget, so the check after every load shows older
        // pictures give way.
        for (int i = 0; i < 8; ++i) {
            const auto load = cache.load(m_http.url(QStringLiteral("/photo.jpg?n=%1").arg(i)), QSize(300, 200 + i));
            QVERIFY(!wait(load.get()).isNull());
            QVERIFY(cache.memoryBytesUsed() <= o.memoryBytes);
        }
        // The budget limits memory but does not empty it.
        QVERIFY(cache.memoryBytesUsed() > 0);
    }

    void diskStoreForgetsTheOldestPastItsLimit() {
        QTemporaryDir dir;
        // A 1000-byte limit: three 400-byte files make 1200, so the third write must remove one of
        // them.
        platform::ImageDiskStore store(dir.path(), 1000);
        const QByteArray kilo(400, 'x');
        store.write(QStringLiteral("a"), kilo);
        store.write(QStringLiteral("b"), kilo);
        // "b" was last used a minute ago, "a" just now.
        QFile old(store.pathFor(QStringLiteral("b")));
        QVERIFY(old.open(QIODevice::ReadWrite));
        // a and b were written moments apart; backdating b's modification time by a minute makes
        // it unambiguously the oldest.
        QVERIFY(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
        old.close();
        store.write(QStringLiteral("c"), kilo);
        // Only b is gone: removing the oldest brings 1200 bytes down to 800, within the limit.
        QCOMPARE(store.read(QStringLiteral("b")), QByteArray());
        QCOMPARE(store.read(QStringLiteral("a")), kilo);
        QCOMPARE(store.read(QStringLiteral("c")), kilo);
    }
};

QTEST_GUILESS_MAIN(ImageCacheTest)
#include "tst_image_cache.moc"
