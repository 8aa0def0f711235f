// QML Images through the provider: the address survives the engine's handling of the id,
// pictures arrive decoded at sourceSize, failures end in Image.Error, and an Image that
// goes away mid-load leaves nothing running.

#include "image_provider.h"
#include "image_http_fixture.h"
#include "test_pictures.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::ImageFit;
using platform::ImageSource;

// Registers ImageFit so QTest data columns can hold it.
Q_DECLARE_METATYPE(ImageFit)

class ImageProviderTest : public QObject {
    Q_OBJECT
    ImageHttpFixture m_http;
    // Holds the cache's disk directory for the whole run; all slots share one cache and its files.
    QTemporaryDir m_dir;
    std::unique_ptr<platform::ImageCache> m_cache;
    std::unique_ptr<QQmlEngine> m_engine;

    // An Image item with `source` and a sourceSize, owned by the caller.
    std::unique_ptr<QQuickItem> image(const QString &source, QSize sourceSize) {
        QQmlComponent component(m_engine.get());
        // The source is wrapped in double quotes to form a QML string literal; asynchronous
        // loading lets status pass through Loading, and the tests poll it with QTRY.
        component.setData(QStringLiteral("import QtQuick\nImage { asynchronous: true; sourceSize: Qt.size(%1, %2); source: %3 }")
                              .arg(sourceSize.width())
                              .arg(sourceSize.height())
                              .arg(QStringLiteral("\"%1\"").arg(source))
                              .toUtf8(),
                          QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        // A null item is logged with the component's errors and returned as null for the caller to
        // check.
        if (!item)
            qWarning() << component.errors();
        return std::unique_ptr<QQuickItem>(item);
    }
    static int status(QQuickItem *item) { return item->property("status").toInt(); }
    // Same order as QtQuick's Image.Status values, so status() compares to them directly.
    enum { Null, Ready, Loading, Error };

private slots:
    void initTestCase() {
        QVERIFY(m_http.listen());
        m_http.answers[QStringLiteral("/photo.jpg")] = {200, jpegPicture(3000, 2000)};
        m_http.answers[QStringLiteral("/broken.jpg")] = {200, "not a picture"};
        m_http.answers[QStringLiteral("/held.jpg")] = {200, {}, true};
        platform::ImageCache::Options options;
        options.diskDirectory = m_dir.filePath(QStringLiteral("images"));
        m_cache = std::make_unique<platform::ImageCache>(options);
        m_engine = std::make_unique<QQmlEngine>();
        // The provider gets m_cache's pointer, and the engine takes ownership of the provider.
        m_engine->addImageProvider(platform::ImageProvider::kName, new platform::ImageProvider(m_cache.get()));
    }
    // Drops the engine, and the provider it owns, while m_cache still exists.
    void cleanupTestCase() { m_engine.reset(); }

    void idsNameTheAddress_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<ImageFit>("fit");
        QTest::newRow("signed address") << QUrl(QStringLiteral("https://cdn.example.com/a/b%20c.jpg?oh=20&ow=30&sig=x%2By&w=1"))
                                        << ImageFit::Crop;
        QTest::newRow("local file") << QUrl::fromLocalFile(QStringLiteral("/tmp/My Photos/ä #1.png")) << ImageFit::Clip;
        QTest::newRow("fragment") << QUrl(QStringLiteral("http://h:8080/p.png#frag")) << ImageFit::Scale;
    }
    void idsNameTheAddress() {
        QFETCH(QUrl, url);
        QFETCH(ImageFit, fit);
        // What the engine hands the provider: the source without scheme and host.
        const QUrl source(platform::imageProviderSource(url, fit));
        QCOMPARE(source.host(), QStringLiteral("korvi"));
        // RemoveScheme and RemoveAuthority leave "/id"; mid(1) drops the slash, leaving the id in
        // the form the engine passes to the provider.
        const QString id = source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        const platform::ImageProviderRequest request = platform::parseImageProviderId(id);
        QCOMPARE(request.url, url);
        QCOMPARE(request.fit, fit);
        QCOMPARE(request.source, ImageSource::Picture);

        // Video-frame addresses go through the same id parser and are told apart by source.
        const QUrl frame(platform::videoFrameProviderSource(url));
        const auto video = platform::parseImageProviderId(frame.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1));
        QCOMPARE(video.url, url);
        QCOMPARE(video.source, ImageSource::VideoFrame);
    }

    void badIdsAreRefused_data() {
        QTest::addColumn<QString>("id");
        // Each of these lacks a known mode or an absolute address.
        QTest::newRow("no mode") << QStringLiteral("https%3A%2F%2Fh%2Fa.jpg");
        QTest::newRow("unknown mode") << QStringLiteral("zoom/https%3A%2F%2Fh%2Fa.jpg");
        QTest::newRow("no address") << QStringLiteral("clip/");
        QTest::newRow("relative address") << QStringLiteral("clip/a.jpg");
    }
    void badIdsAreRefused() {
        QFETCH(QString, id);
        QVERIFY(!platform::parseImageProviderId(id).isValid());
    }

    void imageArrivesAtItsSourceSize() {
        // Run at ratio 1 and, by a second test entry, at ratio 2.
        const qreal ratio = qApp->devicePixelRatio();
        // Taken first because the cache is shared and may already hold pictures from earlier
        // slots.
        const qint64 before = m_cache->memoryBytesUsed();
        const QString source = platform::imageProviderSource(m_http.url(QStringLiteral("/photo.jpg?sig=1")));
        const auto item = image(source, QSize(300, 300));
        QVERIFY(item);
        QTRY_COMPARE(status(item.get()), int(Ready));
        // Fitted inside sourceSize, which Qt turned into device pixels on its own.
        QCOMPARE(item->implicitWidth(), 300.0);
        QCOMPARE(item->implicitHeight(), 200.0);
        // At ratio 2 the picture is 600×400 device pixels, 600 × 400 × 4 = 960000 bytes; at ratio
        // 1, 240000.
        QCOMPARE(m_cache->memoryBytesUsed() - before, qint64(300 * ratio) * qint64(200 * ratio) * 4);
    }

    void qmlEncodedAddressWorks() {
        // What a view writes: "image://korvi/crop/" + encodeURIComponent(address).
        QQmlComponent component(m_engine.get());
        component.setData(QStringLiteral("import QtQuick\nImage { property string address; asynchronous: true;"
                                         " sourceSize: Qt.size(64, 64);"
                                         " source: address ? \"image://korvi/crop/\" + encodeURIComponent(address) : \"\" }")
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(item);
        // The query holds %2F, which encodeURIComponent encodes once more; reaching Ready shows
        // the provider recovers the address the server expects.
        item->setProperty("address", m_http.url(QStringLiteral("/photo.jpg?sig=a%2Fb&x=1")).toString());
        QTRY_COMPARE(status(item.get()), int(Ready));
        // Crop fills the 64×64 sourceSize exactly.
        QCOMPARE(item->implicitWidth(), 64.0);
        QCOMPARE(item->implicitHeight(), 64.0);
    }

    void failureEndsInError() {
        const auto broken = image(platform::imageProviderSource(m_http.url(QStringLiteral("/broken.jpg"))), QSize(50, 50));
        // zoom is no known mode, so this id is refused without any fetch.
        const auto invalid = image(QStringLiteral("image://korvi/zoom/x"), QSize(50, 50));
        QTRY_COMPARE(status(broken.get()), int(Error));
        QTRY_COMPARE(status(invalid.get()), int(Error));
    }

    void imageGoneMidLoadStopsTheFetch() {
        QSignalSpy requested(&m_http, &ImageHttpFixture::requested);
        auto item = image(platform::imageProviderSource(m_http.url(QStringLiteral("/held.jpg"))), QSize(50, 50));
        // Waiting for the server's request means the item is dropped during a fetch in flight.
        QVERIFY(requested.wait());
        const int closed = m_http.closedHeld;
        // Both checks below are polled, because the fetch and the pending load end only after the
        // engine reacts to the item's deletion.
        item.reset();
        QTRY_COMPARE(m_http.closedHeld, closed + 1);
        QTRY_COMPARE(m_cache->pendingCount(), 0);
    }
};

QTEST_MAIN(ImageProviderTest)
#include "tst_image_provider.moc"
