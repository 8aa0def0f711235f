// Avatars drawn into images: initials, the cut, the group layout, and the image provider
// as views reach it (local files, the network, failures).

#include "avatar_painting.h"
#include "image_http_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray encode(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Three vertical bands: red, green, blue.
QImage bands(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 3, height, Qt::red);
    painter.fillRect(width / 3, 0, width - 2 * (width / 3), height, Qt::green);
    painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
    return image;
}

}  // namespace

class AvatarImagesTest : public QObject {
    Q_OBJECT
private slots:
    void initials_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "Ann Lee" << "AL";
        QTest::newRow("three words take first and last") << "  ann  b  carter " << "AC";
        QTest::newRow("one word takes two letters") << "bob" << "BO";
        QTest::newRow("one letter") << "x" << "X";
        QTest::newRow("blank") << "   " << "?";
    }
    void initials() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(avatar::initials(text), expected);
    }

    // Covering a 300x100 picture into 40x40 scales it by 0.4 to 120x40 and crops 40 pixels from
    // each side. That leaves scaled columns 40 to 79, which is exactly the green band (100 to 199
    // before scaling), so both x = 2 and x = 37 must be green.
    void fillingCoversAndCentres() {
        // A wide picture keeps its middle band; a small one is enlarged to fill its place.
        const QImage wide = avatar::fillTo(bands(300, 100), QSize(40, 40));
        QCOMPARE(wide.size(), QSize(40, 40));
        QCOMPARE(wide.pixelColor(2, 20), QColor(Qt::green));
        QCOMPARE(wide.pixelColor(37, 20), QColor(Qt::green));
        // 9x3 into 90x30 scales by exactly 10 with nothing cropped, so each band becomes 30 wide
        // and x = 5 falls in the red one.
        const QImage small = avatar::fillTo(bands(9, 3), QSize(90, 30));
        QCOMPARE(small.size(), QSize(90, 30));
        QCOMPARE(small.pixelColor(5, 15), QColor(Qt::red));
        // A null source or an empty target size gives a null image instead of a scaled one.
        QVERIFY(avatar::fillTo(QImage(), QSize(40, 40)).isNull());
        QVERIFY(avatar::fillTo(bands(30, 30), QSize()).isNull());
    }

    void roundCornersCutsOutsideTheShape() {
        QImage square(40, 40, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::red);
        // A factor of 0.5 must make both opposite corners fully transparent while the centre keeps
        // its colour. A factor of 0 leaves even the corner pixel red.
        const QImage round = avatar::roundCorners(square, 0.5);
        QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(round.pixel(39, 39)), 0);
        QCOMPARE(round.pixelColor(20, 20), QColor(Qt::red));
        QCOMPARE(avatar::roundCorners(square, 0).pixelColor(0, 0), QColor(Qt::red));
    }

    // Odd sizes check that halves and quarters share the odd pixel between them. With 81 and two
    // pieces the areas must still add up to 81 * 81 = 6561, so the pieces cannot both be 40 wide.
    void groupPiecesCoverTheTile_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one") << 1 << 81;
        QTest::newRow("two halves, odd size") << 2 << 81;
        QTest::newRow("three quarters") << 3 << 80;
        QTest::newRow("four quarters, odd size") << 4 << 81;
    }
    void groupPiecesCoverTheTile() {
        QFETCH(int, shown);
        QFETCH(int, pixels);
        int area = 0;
        QRect all;
        // Each piece is checked against every earlier one for overlap, and the areas are summed. A
        // total area equal to the tile area, with the union inside the tile, means the pieces tile
        // it with no gap.
        for (int i = 0; i < shown; ++i) {
            const QRect piece = avatar::groupPiece(i, shown, pixels);
            for (int j = 0; j < i; ++j)
                QVERIFY2(!piece.intersects(avatar::groupPiece(j, shown, pixels)), "pieces overlap");
            area += piece.width() * piece.height();
            all = all.united(piece);
        }
        QVERIFY(QRect(0, 0, pixels, pixels).contains(all));
        // Three members leave the lower right quarter empty.
        const int missing = shown == 3 ? (pixels - pixels / 2) * (pixels - pixels / 2) : 0;
        QCOMPARE(area, pixels * pixels - missing);
    }

    void groupDrawsPicturesAndInitialsInTheirPieces() {
        QImage blue(40, 80, QImage::Format_ARGB32_Premultiplied);
        blue.fill(Qt::blue);
        // Ann has no picture, so she is drawn as initials on her colour; Bob brings a blue
        // picture.
        const QList<avatar::GroupMember> members{{QStringLiteral("Ann"), QStringLiteral("u1"), {}},
                                                 {QStringLiteral("Bob"), QStringLiteral("u2"), blue}};
        // The tile comes out 80x80. The first member takes the left half, showing the background
        // from colourFor of her id at (6, 40); the second takes the right half, showing his
        // picture at (75, 40).
        const QImage tile = avatar::paintGroup(members, 80, 40);
        QCOMPARE(tile.size(), QSize(80, 80));
        QCOMPARE(qAlpha(tile.pixel(1, 1)), 0);  // cut round
        QCOMPARE(tile.pixelColor(75, 40), QColor(Qt::blue));
        QCOMPARE(tile.pixelColor(6, 40), avatar::colourFor(QStringLiteral("u1")));
        // With no members nothing is painted, so even the centre stays transparent.
        QVERIFY(avatar::paintGroup({}, 80, 40).pixelColor(40, 40).alpha() == 0);
    }

    // The provider as an Image reaches it: from a file, from the network (fetched once for
    // one size), and an unreadable address or picture ends in an error, never a wait.
    void imagesLoadThroughTheProvider() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.jpg"));
        {
            // The file is written and closed inside its own block, so the JPEG is complete on disk
            // before the engine reads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(encode(bands(300, 200), "JPG"));
        }
        ImageHttpFixture server;
        QVERIFY(server.listen());
        // The PNG path answers with a real picture and "/text" with a body that is not one; the
        // "missing" Image asks for a path absent from this table.
        server.answers = {{QStringLiteral("/p.png"), {200, encode(bands(60, 60), "PNG")}},
                          {QStringLiteral("/text"), {200, "not a picture"}}};

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Five Images cover the provider's cases: a local file, a group whose first member uses
        // the remote picture, a missing remote path, a non-image body, and a hand-written provider
        // address.
        component.setData(
            "import QtQuick\n"
            "import Korvi.Ui\n"
            "Item {\n"
            "id: root\n"
            "property string file\n"
            "property string remote\n"
            "property Image local: Image { source: AvatarImages.pictureUrl(root.file, 0.5); sourceSize: \"40x40\" }\n"
            "property Image group: Image {\n"
            "source: AvatarImages.groupUrl([{name: \"Ann\", id: \"u1\", image: root.remote},\n"
            "{name: \"Bob\", id: \"u2\", image: \"\"}], 40)\n"
            "sourceSize: \"40x40\"\n"
            "}\n"
            "property Image missing: Image { source: AvatarImages.pictureUrl(root.remote + \"x\", 0.5) }\n"
            "property Image text: Image { source: AvatarImages.pictureUrl(root.remote.replace(\"p.png\", \"text\"), 0.5) }\n"
            "property Image bad: Image { source: AvatarImages.pictureUrl(\"\", 0) === \"\" ? \"image://korvi-avatar/other/1/xx\" : \"\" }\n"
            "}\n",
                          QUrl());
        // file and remote are set as initial properties, so every source binding sees them at its
        // first evaluation.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("file"), QUrl::fromLocalFile(file).toString()},
             {QStringLiteral("remote"), server.url(QStringLiteral("/p.png")).toString()}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        // Reads the QML Image status of a named child, where 1 is Ready and 3 is Error.
        // QTRY_COMPARE spins the event loop until the asynchronous load settles.
        auto status = [&](const char *name) {
            return root->property(name).value<QObject *>()->property("status").toInt();
        };
        QTRY_COMPARE(status("local"), 1 /* Ready */);
        QTRY_COMPARE(status("group"), 1);
        QTRY_COMPARE(status("missing"), 3 /* Error */);
        QTRY_COMPARE(status("text"), 3);
        QTRY_COMPARE(status("bad"), 3);
        // The implicit size follows sourceSize, so the provider returned 40x40 rather than the
        // 300x200 file.
        const QSize shown(root->property("local").value<QObject *>()->property("implicitWidth").toInt(),
                          root->property("local").value<QObject *>()->property("implicitHeight").toInt());
        QCOMPARE(shown, QSize(40, 40));
        // The three requests are /p.png once for the group, the missing path, and /text; the local
        // file never reaches the server.
        QCOMPARE(server.requests.size(), 3);
    }
};

QTEST_MAIN(AvatarImagesTest)
#include "tst_avatar_images.moc"
