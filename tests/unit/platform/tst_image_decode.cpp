// Pictures are decoded at the size they are shown and never larger than asked.

#include "image_decode.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>

using platform::DecodePlan;
using platform::ImageFit;

// Registers ImageFit so QTest data columns can hold it.
Q_DECLARE_METATYPE(ImageFit)

class ImageDecodeTest : public QObject {
    Q_OBJECT

    static QImage decode(const QByteArray &bytes, QSize size, ImageFit fit, QString *error) {
        // decodeImage reads from a QIODevice, so the bytes go through an open read-only QBuffer.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return platform::decodeImage(&buffer, size, fit, error);
    }

private slots:
    void plan_data() {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<ImageFit>("fit");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QRect>("clip");

        QTest::newRow("same proportions") << QSize(3000, 2000) << QSize(300, 200) << ImageFit::Clip << QSize(300, 200) << QRect();
        // Width limits: 300/3000 = 0.1 against 300/2000 = 0.15, so 300×200 with nothing clipped.
        QTest::newRow("wide into square") << QSize(3000, 2000) << QSize(300, 300) << ImageFit::Clip << QSize(300, 200) << QRect();
        QTest::newRow("tall into square") << QSize(2000, 3000) << QSize(300, 300) << ImageFit::Scale << QSize(200, 300) << QRect();
        QTest::newRow("never enlarged") << QSize(100, 50) << QSize(300, 200) << ImageFit::Fill << QSize(100, 50) << QRect();
        // Crop covers the box: max(300/3000, 300/2000) = 0.15 gives 450×300, and the 300-wide
        // window is centred at (450 − 300) / 2 = 75.
        QTest::newRow("crop covers, cuts the sides") << QSize(3000, 2000) << QSize(300, 300) << ImageFit::Crop << QSize(450, 300) << QRect(75, 0, 300, 300);
        // 1000×2000 into 200×200: scale 0.2 gives 200×400, window centred at y (400 − 200) / 2 =
        // 100.
        QTest::newRow("crop of a tall one cuts top and bottom") << QSize(1000, 2000) << QSize(200, 200) << ImageFit::Crop << QSize(200, 400) << QRect(0, 100, 200, 200);
        // Covering 300×300 would need scale 1.5; held at 1, the 400×200 stays whole and the window
        // is the 300×200 that exists, centred at x 50.
        QTest::newRow("crop never enlarges") << QSize(400, 200) << QSize(300, 300) << ImageFit::Crop << QSize(400, 200) << QRect(50, 0, 300, 200);
        // Smaller than the box both ways: nothing to cut, so the clip is empty.
        QTest::newRow("crop of a small one") << QSize(100, 50) << QSize(300, 300) << ImageFit::Crop << QSize(100, 50) << QRect();
        QTest::newRow("width only") << QSize(3000, 2000) << QSize(300, 0) << ImageFit::Clip << QSize(300, 200) << QRect();
        // A zero or negative side constrains nothing: height 2000 × 0.05 = 100 and width 3000 ×
        // 0.05 = 150.
        QTest::newRow("height only") << QSize(3000, 2000) << QSize(-1, 100) << ImageFit::Clip << QSize(150, 100) << QRect();
        // With no size asked the longer side is capped at 4096: 8000×4000 halves to 4096×2048,
        // while 800×600 stays as it is.
        QTest::newRow("nothing asked, huge") << QSize(8000, 4000) << QSize() << ImageFit::Clip << QSize(4096, 2048) << QRect();
        QTest::newRow("nothing asked, small") << QSize(800, 600) << QSize() << ImageFit::Clip << QSize(800, 600) << QRect();
        // 1000 × 500/1001 ≈ 499.5 rounds to 500, still within the 500 asked.
        QTest::newRow("rounding stays inside") << QSize(1001, 1000) << QSize(500, 500) << ImageFit::Clip << QSize(500, 500) << QRect();
        // 1 × 100/5000 would round to 0; the width is kept at 1.
        QTest::newRow("one pixel wide") << QSize(1, 5000) << QSize(100, 100) << ImageFit::Clip << QSize(1, 100) << QRect();
        // A zero-width original gives an invalid scaled size and no clip.
        QTest::newRow("no picture") << QSize(0, 10) << QSize(100, 100) << ImageFit::Clip << QSize() << QRect();
    }
    void plan() {
        QFETCH(QSize, original);
        QFETCH(QSize, requested);
        QFETCH(ImageFit, fit);
        QFETCH(QSize, scaled);
        QFETCH(QRect, clip);
        const DecodePlan plan = platform::planDecode(original, requested, fit);
        QCOMPARE(plan.scaledSize, scaled);
        QCOMPARE(plan.clipRect, clip);
        // The bound is only checked when both sides were asked and a plan exists.
        if (requested.width() > 0 && requested.height() > 0 && plan.scaledSize.isValid()) {
            QVERIFY(plan.resultSize().width() <= requested.width());
            QVERIFY(plan.resultSize().height() <= requested.height());
        }
    }

    void decodesAtTheSizeAsked_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<ImageFit>("fit");
        QTest::addColumn<QSize>("expected");
        const QByteArray jpeg = jpegPicture(3000, 2000);
        QTest::newRow("JPEG 3000x2000 at 300x200") << jpeg << QSize(300, 200) << ImageFit::Clip << QSize(300, 200);
        QTest::newRow("JPEG into a square") << jpeg << QSize(300, 300) << ImageFit::Clip << QSize(300, 200);
        QTest::newRow("JPEG cropped to a square") << jpeg << QSize(120, 120) << ImageFit::Crop << QSize(120, 120);
        QTest::newRow("PNG") << encodedPicture(testPicture(1200, 800), "PNG") << QSize(300, 300) << ImageFit::Clip << QSize(300, 200);
        // 40×30 is below 300×300, so Crop neither enlarges nor cuts it.
        QTest::newRow("small BMP kept") << encodedPicture(testPicture(40, 30), "BMP") << QSize(300, 300) << ImageFit::Crop << QSize(40, 30);
    }
    void decodesAtTheSizeAsked() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, requested);
        QFETCH(ImageFit, fit);
        QFETCH(QSize, expected);
        QString error;
        const QImage image = decode(bytes, requested, fit, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), expected);
    }

    void cropKeepsTheCentre() {
        // Left third red, middle green, right third blue: a square crop shows green only.
        QImage wide(900, 300, QImage::Format_RGB32);
        wide.fill(Qt::green);
        QPainter painter(&wide);
        painter.fillRect(0, 0, 300, 300, Qt::red);
        painter.fillRect(600, 0, 300, 300, Qt::blue);
        painter.end();
        QString error;
        const QImage image = decode(encodedPicture(wide, "PNG"), QSize(100, 100), ImageFit::Crop, &error);
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(QColor(image.pixel(2, 50)), QColor(Qt::green));
        QCOMPARE(QColor(image.pixel(97, 50)), QColor(Qt::green));
    }

    void sidewaysPhotoIsTurnedAndStaysInside() {
        // Stored 400 wide, 200 high, marked as turned a quarter: shown 200 wide, 400 high.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPG");
        // The quarter turn is written as the file's orientation mark; shown 200×400 fits 100×100
        // at scale 0.25, giving 50×100, whereas fitting before turning would give 100×50.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(testPicture(400, 200)));
        QString error;
        const QImage image = decode(bytes, QSize(100, 100), ImageFit::Clip, &error);
        QCOMPARE(image.size(), QSize(50, 100));
    }

    void brokenBytesGiveAnError_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("<html>not found</html>");
        // A real JPEG's first 20 bytes: a plausible start with no picture behind it.
        QTest::newRow("JPEG header only") << jpegPicture(300, 200).left(20);
    }
    void brokenBytesGiveAnError() {
        QFETCH(QByteArray, bytes);
        QString error;
        const QImage image = decode(bytes, QSize(300, 200), ImageFit::Clip, &error);
        QVERIFY(image.isNull());
        // Each failure must also explain itself through error.
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ImageDecodeTest)
#include "tst_image_decode.moc"
