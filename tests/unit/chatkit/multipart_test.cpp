// The Content-Disposition of an uploaded file: plain ASCII on the wire whatever the name,
// with the exact name in `filename*`.

#include "chatkit/transport/multipart.h"

#include <QTest>

class MultipartTest : public QObject {
    Q_OBJECT
private slots:
    void fileDisposition_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        // Each row pairs a name with the exact header. The quoted filename and filename* carry the
        // same percent-encoded UTF-8, except that a space and an apostrophe stay literal in the
        // quoted form and are encoded only in filename*.
        QTest::newRow("plain") << QStringLiteral("photo.png")
                               << QByteArray("form-data; name=\"file\"; filename=\"photo.png\"; filename*=UTF-8''photo.png");
        QTest::newRow("space and apostrophe")
            << QStringLiteral("my cat's.png")
            << QByteArray("form-data; name=\"file\"; filename=\"my cat's.png\"; filename*=UTF-8''my%20cat%27s.png");
        QTest::newRow("line break") << QStringLiteral("a\r\nb.txt")
                                    << QByteArray("form-data; name=\"file\"; filename=\"a%0D%0Ab.txt\"; filename*=UTF-8''a%0D%0Ab.txt");
        QTest::newRow("quote, backslash, percent")
            << QStringLiteral("\"x\"\\100%.txt")
            << QByteArray("form-data; name=\"file\"; filename=\"%22x%22%5C100%25.txt\"; filename*=UTF-8''%22x%22%5C100%25.txt");
        QTest::newRow("Latin-1") << QStringLiteral("café.txt")
                                 << QByteArray("form-data; name=\"file\"; filename=\"caf%C3%A9.txt\"; filename*=UTF-8''caf%C3%A9.txt");
        QTest::newRow("beyond Latin-1") << QStringLiteral("照片.png")
                                        << QByteArray("form-data; name=\"file\"; filename=\"%E7%85%A7%E7%89%87.png\"; "
                                                      "filename*=UTF-8''%E7%85%A7%E7%89%87.png");
    }
    void fileDisposition() {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        const QByteArray header = chatkit::formDataDisposition(QStringLiteral("file"), name);
        QCOMPARE(header, expected);
        // Each byte must be printable ASCII, 0x20 to 0x7E, so CR, LF and the multi-byte UTF-8 of a
        // name can never reach the header raw.
        for (const char c : header)
            QVERIFY(c >= 0x20 && c < 0x7F);
        // The extended value decodes back to the exact name.
        const QByteArray extended = header.mid(header.indexOf("UTF-8''") + 7);
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(extended)), name);
    }
};

QTEST_GUILESS_MAIN(MultipartTest)
#include "multipart_test.moc"
