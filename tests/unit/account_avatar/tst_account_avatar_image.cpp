// The avatar pipeline on real files: the centre square in the file's own format, every
// frame of an animation whole, pictures turned upright by their EXIF orientation, metadata
// gone, and files that are no picture (or too large) refused.

#include "avatar_image.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <Magick++.h>

#include <list>

namespace {

// A width x height picture: left half `left`, right half `right`.
QImage halves(int width, int height, QColor left, QColor right) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? left : right);
    return image;
}

QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// A JPEG whose EXIF says "rotate 90 degrees clockwise to show" and that carries a GPS
// position, as phone cameras write them.
QByteArray exifRotatedJpeg(const QImage &image) {
    const QByteArray jpeg = encoded(image, "JPEG");
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x02", 2);                                   // two entries
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12);      // Orientation = 6
    tiff += QByteArray("\x88\x25\0\x04\0\0\0\x01\0\0\0\x26", 12);      // GPS IFD at 38
    tiff += QByteArray("\0\0\0\0", 4);                                 // no next IFD
    tiff += QByteArray("\0\x01", 2);                                   // GPS IFD: one entry
    tiff += QByteArray("\0\x01\0\x02\0\0\0\x02N\0\0\0", 12);           // GPSLatitudeRef "N"
    tiff += QByteArray("\0\0\0\0", 4);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Three GIF frames: red 300x200, then a 50x50 blue patch at the top left (a partial frame
// that only means something over the first), then green.
QByteArray threeFrameGif() {
    std::list<Magick::Image> frames;
    Magick::Image first(Magick::Geometry(300, 200), Magick::Color("red"));
    Magick::Image patch(Magick::Geometry(50, 50), Magick::Color("blue"));
    patch.page(Magick::Geometry(50, 50, 0, 0));
    Magick::Image last(Magick::Geometry(300, 200), Magick::Color("lime"));
    for (Magick::Image *frame : {&first, &patch, &last}) {
        frame->magick("GIF");
        frame->animationDelay(10);
        frame->gifDisposeMethod(MagickCore::NoneDispose);
        frames.push_back(*frame);
    }
    frames.front().page(Magick::Geometry(300, 200, 0, 0));
    Magick::Blob blob;
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
}

QList<QImage> frames(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QList<QImage> out;
    QImage frame;
    while (reader.read(&frame))
        out << frame;
    return out;
}

bool near(QColor actual, QColor expected) {
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40 &&
           qAbs(actual.blue() - expected.blue()) < 40;
}

}  // namespace

class AvatarImageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Magick::InitializeMagick(nullptr); }

    void encoderByExtension_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("encoder");
        QTest::newRow("jpg") << "jpg" << "JPEG";
        QTest::newRow("JPEG any case") << "JPeG" << "JPEG";
        QTest::newRow("png") << "PNG" << "PNG";
        QTest::newRow("gif") << "gif" << "GIF";
        QTest::newRow("tif") << "tif" << "TIFF";
        QTest::newRow("cur") << "cur" << "ICO";
        QTest::newRow("webp: none") << "webp" << "";
        QTest::newRow("whole name without a point") << "photo" << "";
    }
    void encoderByExtension() {
        QFETCH(QString, extension);
        QFETCH(QString, encoder);
        QCOMPARE(platform::avatarEncoderFor(extension), encoder);
    }

    // A wide picture keeps its centre: the 1000x500 picture's outer quarters (red, blue)
    // go, a green band in its middle stays in the middle, in the file's own format.
    void wideCentreSquare_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "png" << QByteArray("png");
        QTest::newRow("jpeg") << "JPG" << QByteArray("jpeg");
        QTest::newRow("bmp") << "bmp" << QByteArray("bmp");
    }
    void wideCentreSquare() {
        QFETCH(QString, extension);
        QFETCH(QByteArray, format);
        QImage wide(1000, 500, QImage::Format_RGB32);
        for (int x = 0; x < 1000; ++x) {
            const QColor colour = x < 250 ? Qt::red : x >= 750 ? Qt::blue : Qt::green;
            for (int y = 0; y < 500; ++y)
                wide.setPixelColor(x, y, colour);
        }
        const QByteArray out = platform::makeAvatarImage(encoded(wide, "PNG"), extension);
        QBuffer buffer;
        buffer.setData(out);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), format);
        const QImage square = reader.read();
        QCOMPARE(square.size(), QSize(256, 256));
        for (const QPoint at : {QPoint(2, 2), QPoint(128, 128), QPoint(253, 253)})
            QVERIFY2(near(square.pixelColor(at), Qt::green), qPrintable(square.pixelColor(at).name()));
    }

    void animationKeepsEveryWholeFrame() {
        const QByteArray out = platform::makeAvatarImage(threeFrameGif(), "gif");
        const QList<QImage> shown = frames(out);
        QCOMPARE(shown.size(), 3);
        const QColor expected[] = {Qt::red, Qt::red, QColor(0, 255, 0)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shown[i].size(), QSize(256, 256));
            // The second frame is the first with its (cut away) patch: red, whole.
            QVERIFY2(near(shown[i].pixelColor(128, 128), expected[i]), qPrintable(QString::number(i)));
            QVERIFY2(near(shown[i].pixelColor(5, 5), expected[i]), qPrintable(QString::number(i)));
        }
    }

    // Left red, right blue, stored on its side: shown upright, red is on top.
    void exifOrientationIsAppliedAndMetadataDropped() {
        const QByteArray input = exifRotatedJpeg(halves(600, 300, Qt::red, Qt::blue));
        QVERIFY(input.contains("Exif"));
        const QByteArray out = platform::makeAvatarImage(input, "jpeg");
        QVERIFY(!out.contains("Exif"));
        QImageReader reader;
        QBuffer buffer;
        buffer.setData(out);
        reader.setDevice(&buffer);
        reader.setAutoTransform(false);  // what was written, not what a reader would turn
        const QImage square = reader.read();
        QCOMPARE(square.size(), QSize(256, 256));
        QVERIFY2(near(square.pixelColor(235, 20), Qt::red), qPrintable(square.pixelColor(235, 20).name()));
        QVERIFY2(near(square.pixelColor(20, 235), Qt::blue), qPrintable(square.pixelColor(20, 235).name()));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("extension");
        QTest::newRow("empty file") << QByteArray() << "png";
        QTest::newRow("not a picture") << QByteArray("just some text, not a picture at all") << "png";
        QTest::newRow("truncated png") << encoded(halves(64, 64, Qt::red, Qt::blue), "PNG").left(40) << "png";
        QTest::newRow("vector script") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>")
                                        << "png";
        QTest::newRow("no encoder for the extension") << encoded(halves(64, 64, Qt::red, Qt::blue), "PNG") << "heic";
        QTest::newRow("far too large") << hugePngHeader() << "png";
    }
    void refusals() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, extension);
        QVERIFY_THROWS_EXCEPTION(platform::AvatarImageError, platform::makeAvatarImage(contents, extension));
    }

    void backgroundGivesTheSameAndRaisesTheSame() {
        const QByteArray png = encoded(halves(400, 300, Qt::red, Qt::blue), "PNG");
        const QByteArray out = QCoro::waitFor(platform::makeAvatarImageInBackground(png, "png"));
        QCOMPARE(QImage::fromData(out).size(), QSize(256, 256));
        QCOMPARE(QCoro::waitFor(refusedInBackground("nope")), true);
    }

private:
    static QCoro::Task<bool> refusedInBackground(QByteArray contents) {
        try {
            co_await platform::makeAvatarImageInBackground(contents, QStringLiteral("png"));
        } catch (const platform::AvatarImageError &) {
            co_return true;
        }
        co_return false;
    }

    // A PNG that declares 30000 x 30000 pixels (and holds none).
    static QByteArray hugePngHeader() {
        auto crc32 = [](const QByteArray &data) {
            quint32 crc = 0xffffffffu;
            for (const char byte : data) {
                crc ^= quint8(byte);
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
            return ~crc;
        };
        auto be32 = [](quint32 v) {
            QByteArray b(4, '\0');
            for (int i = 0; i < 4; ++i)
                b[i] = char(v >> (24 - 8 * i));
            return b;
        };
        const QByteArray ihdr = QByteArray("IHDR") + be32(30000) + be32(30000) + QByteArray("\x08\x02\0\0\0", 5);
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr)) + be32(0) + "IEND" +
               be32(crc32("IEND"));
    }
};

QTEST_GUILESS_MAIN(AvatarImageTest)
#include "tst_account_avatar_image.moc"
