// The devserver's CDN and uploads from the outside: the upload limits, HEAD and byte
// ranges, resized images, and the faults tests put on single files.

#include "chat_wire.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// 100 MiB (100 × 1024 × 1024 bytes), the default per-file limit. uploadLimits probes exactly at it
// and one byte over.
constexpr qint64 kDefaultUploadLimit = 104857600;

// Uploads `content` as the part "file", read from the device as it is sent.
HttpResult upload(DevServerFixture &server, const ChatUser &user, const QString &kind, QIODevice *content,
                  const QString &name, const QByteArray &contentType) {
    // Each call has its own manager and blocks until its reply finishes, so the manager only needs
    // to live for this call.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/channels/messaging/cdn/%1?api_key=%2").arg(kind, server.apiKey())));
    request.setRawHeader("Authorization", user.token);
    request.setRawHeader("stream-auth-type", "jwt");
    // Heap-allocated and reparented to the reply below, so the form outlives this scope while Qt
    // sends it and is freed with the reply. The body device is read during sending, so `content`
    // must stay open until the wait ends.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(name));
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setBodyDevice(content);
    form->append(part);
    QNetworkReply *reply = manager.post(request, form);
    form->setParent(reply);
    // Waits up to two minutes, enough for a 100 MiB body. On timeout it returns an empty
    // HttpResult, which callers then see as a status mismatch.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(120000))
        return {};
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

HttpResult upload(DevServerFixture &server, const ChatUser &user, const QString &kind, QByteArray bytes,
                  const QString &name, const QByteArray &contentType) {
    // The buffer wraps this function's copy of `bytes`. It stays valid because the overload it
    // calls only returns once the reply has finished.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return upload(server, user, kind, &buffer, name, contentType);
}

// The path of an uploaded file on the server, from the upload's answer.
QString uploadedPath(const DevServerFixture &server, const HttpResult &result) {
    // The answer's "file" is an absolute URL. Cutting off the base URL's length leaves the path,
    // e.g. "<base>/cdn/abc" becomes "/cdn/abc".
    return QString::fromStdString(result.json().value("file", std::string())).mid(server.baseUrl().size());
}

// A channel of alice's to upload to.
bool makeUploadChannel(DevServerFixture &server, const ChatUser &owner) {
    // Uploads go under the messaging channel "cdn", created or fetched here with the owner as its
    // only member. Any 2xx answer counts as success.
    return chat(server, owner, "POST", QStringLiteral("/channels/messaging/cdn/query"),
                Json{{"data", {{"members", Json::array({owner.id.toStdString()})}}}})
               .status / 100 == 2;
}

QByteArray noise(int size, quint32 seed) {
    // Every byte is overwritten below, so zero-filling is skipped. The fixed seed makes the same
    // bytes on every run.
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

// 400 × 200 in four colours: red and blue above, green and yellow below.
QByteArray quadrants(const char *format) {
    QImage image(400, 200, QImage::Format_RGB32);
    // Starts all red, then repaints the other three quadrants: top right blue, bottom left green
    // (0, 160, 0), bottom right yellow. The green matches the palette entry in quarterColours, not
    // Qt::green.
    image.fill(Qt::red);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (y >= 100 || x >= 200)
                image.setPixelColor(x, y, y < 100 ? QColor(Qt::blue) : x < 200 ? QColor(0, 160, 0) : QColor(Qt::yellow));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps JPEG colours near the palette values used when reading them back.
    image.save(&buffer, format, 95);
    return out;
}

// The colour at the four quarter points (top left, top right, bottom left, bottom right)
// as letters: R, B, G, Y, W (white), '.' (transparent), '?' (anything else).
QString quarterColours(const QImage &image) {
    static const QList<QPair<QChar, QColor>> palette{{u'R', QColor(Qt::red)}, {u'B', QColor(Qt::blue)},
                                                    {u'G', QColor(0, 160, 0)}, {u'Y', QColor(Qt::yellow)},
                                                    {u'W', QColor(Qt::white)}};
    QString out;
    // The four quarter points are the quadrant centres, e.g. (100, 50), (300, 50), (100, 150) and
    // (300, 150) in a 400 × 200 image. Each sample therefore sits well inside one colour area.
    for (const QPoint &p : {QPoint(image.width() / 4, image.height() / 4), QPoint(image.width() * 3 / 4, image.height() / 4),
                            QPoint(image.width() / 4, image.height() * 3 / 4),
                            QPoint(image.width() * 3 / 4, image.height() * 3 / 4)}) {
        const QColor c = image.pixelColor(p);
        QChar letter = u'?';
        // Near-zero alpha marks padding from a PNG fill, so it is checked before any colour.
        if (c.alpha() < 40) {
            letter = u'.';
        } else {
            // A pixel matches a palette entry when its summed channel difference is under 90. This
            // tolerance absorbs JPEG and resampling drift, e.g. a blurred red of (240, 10, 12) is
            // still R.
            for (const auto &[name, colour] : palette)
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) < 90)
                    letter = name;
        }
        out += letter;
    }
    return out;
}

}  // namespace

class TestDevServerCdn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void uploadLimits_data();
    void uploadLimits();
    void headAndRanges_data();
    void headAndRanges();
    void resizedImages_data();
    void resizedImages();
    void faultsHitOnlyTheirFile_data();
    void faultsHitOnlyTheirFile();
    void faultCountAndHead();

private:
    // The shared server for every test but uploadLimits. It takes no extra arguments and is
    // started in initTestCase.
    DevServerFixture m_server{QStringList()};
    ChatUser m_alice;
    QByteArray m_file;  // 10,000 bytes that do not compress
    QString m_filePath;
    QString m_otherPath;
    // Keys are "png" and "jpeg"; the values are paths that resizedImages extends with a query.
    QHash<QString, QString> m_quadrantPaths;  // by format
};

void TestDevServerCdn::initTestCase() {
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    const Json record = registerAccount(m_server, QStringLiteral("alice"), QStringLiteral("+12135550101"));
    QVERIFY(record.is_object());
    m_alice = chatUserOf(record);
    QVERIFY(makeUploadChannel(m_server, m_alice));
    // Seeds 7 and 8 give two different files, so the fault tests can check that a fault on one
    // leaves the other whole.
    m_file = noise(10000, 7);
    m_filePath = uploadedPath(m_server, upload(m_server, m_alice, QStringLiteral("file"), m_file, QStringLiteral("a.bin"),
                                               "application/octet-stream"));
    m_otherPath = uploadedPath(m_server, upload(m_server, m_alice, QStringLiteral("file"), noise(10000, 8),
                                                QStringLiteral("b.bin"), "application/octet-stream"));
    // A failed upload yields an empty path, which fails here rather than in a later test.
    QVERIFY(m_filePath.startsWith(QLatin1String("/cdn/")) && m_otherPath.startsWith(QLatin1String("/cdn/")));
    // Uploads of kind "image" must answer 201. The two stored pictures are reused by every
    // resizedImages row.
    for (const char *format : {"png", "jpeg"}) {
        const HttpResult image = upload(m_server, m_alice, QStringLiteral("image"), quadrants(format),
                                        QStringLiteral("q.") + QLatin1String(format), "image/" + QByteArray(format));
        QCOMPARE(image.status, 201);
        m_quadrantPaths.insert(QLatin1String(format), uploadedPath(m_server, image));
    }
}

void TestDevServerCdn::cleanup() {
    // Runs after every test row and clears all faults, so an unused fault cannot leak into the
    // next row.
    QCOMPARE(m_server.send("DELETE", QStringLiteral("/_test/chat/faults"), {}).status, 200);
}

// The client lets a member pick files up to 100 MiB: the server takes exactly that and
// refuses one byte more (413, code 22), and refuses a body over its own limit in the
// same shape. Large files are sparse on disk and streamed from there.
void TestDevServerCdn::uploadLimits_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");
    QTest::newRow("at the default limit") << QByteArray() << kDefaultUploadLimit << 201;
    QTest::newRow("one byte over the default limit") << QByteArray() << kDefaultUploadLimit + 1 << 413;
    const QByteArray small = R"({"max_upload_bytes": 1000, "max_body_bytes": 4000})";
    QTest::newRow("at a configured limit") << small << qint64(1000) << 201;
    QTest::newRow("over a configured limit") << small << qint64(1001) << 413;
    QTest::newRow("over the body limit") << small << qint64(5000) << 413;
}

// Each row starts its own server, so a configured limit only affects that row. The temporary
// directory holds both the config file and the uploaded file.
void TestDevServerCdn::uploadLimits() {
    QFETCH(QByteArray, config);
    QFETCH(qint64, size);
    QFETCH(int, status);
    QTemporaryDir dir;
    QStringList args;
    if (!config.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(config) == config.size());
        args << QStringLiteral("--config") << file.fileName();
    }
    DevServerFixture server(args);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const Json record = registerAccount(server, QStringLiteral("bob"), QStringLiteral("+12135550102"));
    QVERIFY(record.is_object());
    const ChatUser bob = chatUserOf(record);
    QVERIFY(makeUploadChannel(server, bob));

    QFile content(dir.filePath(QStringLiteral("big.bin")));
    // Resizing a new file extends it without writing data. The seek sends the upload from byte 0.
    QVERIFY(content.open(QIODevice::ReadWrite) && content.resize(size));  // sparse: nothing allocated
    content.seek(0);
    const HttpResult result = upload(server, bob, QStringLiteral("file"), &content, QStringLiteral("big.bin"),
                                     "application/octet-stream");
    QCOMPARE(result.status, status);
    // Refused uploads must use the error shape: code 22, the status repeated as "StatusCode", and
    // a message with more_info.
    if (status == 413) {
        const Json body = result.json();
        QCOMPARE(body.value("code", 0), 22);
        QCOMPARE(body.value("StatusCode", 0), 413);
        QVERIFY(body.contains("message") && body.contains("more_info"));
        return;
    }
    // The stored file is whole: its length, asked for without downloading it.
    const HttpResult head = server.send("HEAD", uploadedPath(server, result), {}, {});
    QCOMPARE(head.status, 200);
    QCOMPARE(head.headers.value("content-length").toLongLong(), size);
}

// HEAD answers what GET would (status, length, range) without the body; ranges may be
// open at either end, are cut to the file's end, and are refused past it.
void TestDevServerCdn::headAndRanges_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::newRow("GET whole") << QByteArray("GET") << QByteArray() << 200 << qint64(0) << qint64(10000) << QByteArray();
    QTest::newRow("HEAD whole") << QByteArray("HEAD") << QByteArray() << 200 << qint64(0) << qint64(10000) << QByteArray();
    QTest::newRow("GET first ten") << QByteArray("GET") << QByteArray("bytes=0-9") << 206 << qint64(0) << qint64(10)
                                   << QByteArray("bytes 0-9/10000");
    QTest::newRow("GET open end") << QByteArray("GET") << QByteArray("bytes=9000-") << 206 << qint64(9000) << qint64(1000)
                                  << QByteArray("bytes 9000-9999/10000");
    QTest::newRow("HEAD open end") << QByteArray("HEAD") << QByteArray("bytes=9000-") << 206 << qint64(9000) << qint64(1000)
                                   << QByteArray("bytes 9000-9999/10000");
    QTest::newRow("HEAD last bytes") << QByteArray("HEAD") << QByteArray("bytes=-4") << 206 << qint64(9996) << qint64(4)
                                     << QByteArray("bytes 9996-9999/10000");
    QTest::newRow("GET last bytes") << QByteArray("GET") << QByteArray("bytes=-4") << 206 << qint64(9996) << qint64(4)
                                    << QByteArray("bytes 9996-9999/10000");
    QTest::newRow("GET past the end is cut") << QByteArray("GET") << QByteArray("bytes=9990-20000") << 206 << qint64(9990)
                                             << qint64(10) << QByteArray("bytes 9990-9999/10000");
    QTest::newRow("HEAD from the end") << QByteArray("HEAD") << QByteArray("bytes=10000-") << 416 << qint64(0) << qint64(0)
                                       << QByteArray("bytes */10000");
    QTest::newRow("GET backwards") << QByteArray("GET") << QByteArray("bytes=10-5") << 416 << qint64(0) << qint64(0)
                                   << QByteArray("bytes */10000");
    // An unknown unit makes the server ignore the header and send the whole file with 200.
    QTest::newRow("GET unknown unit") << QByteArray("GET") << QByteArray("items=0-1") << 200 << qint64(0) << qint64(10000)
                                      << QByteArray();
}

void TestDevServerCdn::headAndRanges() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);
    QFETCH(QByteArray, contentRange);
    QHash<QByteArray, QByteArray> headers;
    // Only rows with a range send the header, so the "whole" rows test a plain request.
    if (!range.isEmpty())
        headers.insert("Range", range);
    const HttpResult result = m_server.send(method, m_filePath, {}, {}, headers);
    QCOMPARE(result.status, status);
    // For 200 rows the expected value is empty, so the header must be absent.
    QCOMPARE(result.headers.value("content-range"), contentRange);
    // 416 rows carry no length or body checks; their first and length are zero and unused.
    if (status == 416)
        return;
    QCOMPARE(result.headers.value("accept-ranges"), QByteArray("bytes"));
    QCOMPARE(result.headers.value("content-length").toLongLong(), length);
    // A HEAD body must be empty even though its content-length reports the same count as the
    // matching GET.
    QCOMPARE(result.body, method == "HEAD" ? QByteArray() : m_file.mid(first, length));
}

// Each mode's output size, and where the picture's four colours end up: clip fits inside,
// scale stretches, fill pads, crop fills and cuts towards its focus.
void TestDevServerCdn::resizedImages_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("colours");
    struct Row {
        const char *name;
        const char *query;
        int status;
        QSize size;
        const char *colours;  // '_' stands for the padding
    };
    // Worked sizes: 400 × 200 fitted into 100 × 100 keeps the 2:1 ratio, giving 100 × 50, and
    // h=100 alone gives 200 × 100. "crop top" at 100 × 25 scales to 100 × 50 and keeps the upper
    // rows, so only red and blue are sampled. In "fill pads" the 100 × 50 picture leaves the
    // quarter points at rows 50 and 150 in padding.
    const Row rows[] = {
        {"original without a size", "resize=crop", 200, {400, 200}, "RBGY"},
        {"clip by default", "w=100&h=100", 200, {100, 50}, "RBGY"},
        {"clip", "w=100&h=100&resize=clip", 200, {100, 50}, "RBGY"},
        {"width only", "w=100", 200, {100, 50}, "RBGY"},
        {"height only", "h=100", 200, {200, 100}, "RBGY"},
        {"scale", "w=100&h=100&resize=scale", 200, {100, 100}, "RBGY"},
        {"fill pads", "w=100&h=200&resize=fill", 200, {100, 200}, "____"},
        {"crop center", "w=100&h=100&resize=crop", 200, {100, 100}, "RBGY"},
        {"crop center, wide", "w=100&h=25&resize=crop&crop=center", 200, {100, 25}, "RBGY"},
        {"crop top", "w=100&h=25&resize=crop&crop=top", 200, {100, 25}, "RBRB"},
        {"crop bottom", "w=100&h=25&resize=crop&crop=bottom", 200, {100, 25}, "GYGY"},
        {"crop left", "w=25&h=100&resize=crop&crop=left", 200, {25, 100}, "RRGG"},
        {"crop right", "w=25&h=100&resize=crop&crop=right", 200, {25, 100}, "BBYY"},
        {"zero width", "w=0&h=10", 400, {}, ""},
        {"too wide", "w=5000", 400, {}, ""},
        {"unknown mode", "w=10&resize=zoom", 400, {}, ""},
        {"unknown focus", "w=10&resize=crop&crop=middle", 400, {}, ""},
    };
    for (const char *format : {"png", "jpeg"}) {
        // PNG pads with transparency, JPEG (no alpha) with white.
        const QString padding = QLatin1String(format) == QLatin1String("png") ? QStringLiteral(".") : QStringLiteral("W");
        for (const Row &row : rows)
            QTest::addRow("%s, %s", format, row.name) << QString::fromLatin1(format) << QString::fromLatin1(row.query)
                                                      << row.status << row.size
                                                      << QString::fromLatin1(row.colours).replace(u'_', padding);
    }
}

void TestDevServerCdn::resizedImages() {
    QFETCH(QString, format);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QSize, size);
    QFETCH(QString, colours);
    // The stored path is joined with '&', so it already holds a query.
    const HttpResult result = m_server.get(m_quadrantPaths.value(format) + QLatin1Char('&') + query);
    QCOMPARE(result.status, status);
    if (status != 200)
        return;
    // The resized answer must keep the uploaded format's content type.
    QCOMPARE(result.headers.value("content-type"), "image/" + format.toLatin1());
    const QImage image = QImage::fromData(result.body);
    QCOMPARE(image.size(), size);
    QCOMPARE(quarterColours(image), colours);
}

// A fault set on one file leaves other files alone, hits its file's next GET only, and
// shows to the client as a failing, crawling, length-less or cut answer.
void TestDevServerCdn::faultsHitOnlyTheirFile_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("whole");        // the body arrives complete
    QTest::addColumn<bool>("hasLength");    // the answer says its length
    QTest::addColumn<qint64>("atLeastMs");  // the answer takes at least this long
    QTest::newRow("server error") << QByteArray(R"({"kind": "status", "status": 503})") << 503 << false << true << qint64(0);
    // 10000 bytes in 1000-byte pieces give 10 pieces with 9 pauses between them. That makes at
    // least 9 × 40 = 360 ms.
    QTest::newRow("slow") << QByteArray(R"({"kind": "slow", "piece_bytes": 1000, "pause_ms": 40})") << 200 << true << true
                          << qint64(9 * 40);
    QTest::newRow("chunked") << QByteArray(R"({"kind": "chunked", "piece_bytes": 3000})") << 200 << true << false << qint64(0);
    QTest::newRow("cut") << QByteArray(R"({"kind": "cut", "after_bytes": 1000})") << 200 << false << true << qint64(0);
}

void TestDevServerCdn::faultsHitOnlyTheirFile() {
    QFETCH(QByteArray, fault);
    QFETCH(int, status);
    QFETCH(bool, whole);
    QFETCH(bool, hasLength);
    QFETCH(qint64, atLeastMs);
    Json request = Json::parse(fault.toStdString());
    // A fault is addressed by the stored file's name, the last segment of its path.
    request["file"] = m_filePath.section(QLatin1Char('/'), -1).toStdString();
    QCOMPARE(m_server.send("POST", QStringLiteral("/_test/chat/cdn_faults"), QByteArray::fromStdString(request.dump())).status, 200);

    // The other file is fetched while the fault is set, to show it is untouched.
    const HttpResult other = m_server.get(m_otherPath);
    QCOMPARE(other.status, 200);
    QCOMPARE(other.body.size(), 10000);

    QElapsedTimer timer;
    timer.start();
    const HttpResult faulted = m_server.get(m_filePath);
    QVERIFY(timer.elapsed() >= atLeastMs);
    QCOMPARE(faulted.status, status);
    QCOMPARE(faulted.headers.contains("content-length"), hasLength);
    // A chunked answer has no content-length and must say "chunked" in transfer-encoding instead.
    if (!hasLength)
        QCOMPARE(faulted.headers.value("transfer-encoding"), QByteArray("chunked"));
    if (whole) {
        QVERIFY2(faulted.networkError.isEmpty(), qPrintable(faulted.networkError));
        QCOMPARE(faulted.body, m_file);
    } else if (status == 200) {
        QVERIFY(!faulted.networkError.isEmpty());  // the connection ended before the announced length
        QVERIFY(faulted.body.size() <= 1000 && m_file.startsWith(faulted.body));
    }

    // The fault was spent on the previous GET, so this one must be whole.
    const HttpResult after = m_server.get(m_filePath);
    QCOMPARE(after.status, 200);
    QCOMPARE(after.body, m_file);
}

// A fault lasts for its count of GETs; HEAD requests (a player's probe) do not use it up.
void TestDevServerCdn::faultCountAndHead() {
    // A "status" fault with no status given answers 500, as the GETs below expect. "count" makes
    // it last for two GETs.
    const Json request{{"kind", "status"}, {"count", 2}, {"file", m_filePath.section(QLatin1Char('/'), -1).toStdString()}};
    QCOMPARE(m_server.send("POST", QStringLiteral("/_test/chat/cdn_faults"), QByteArray::fromStdString(request.dump())).status, 200);
    // The HEAD comes first and still answers 200, so it does not use up either of the two counted
    // GETs.
    QCOMPARE(m_server.send("HEAD", m_filePath, {}, {}).status, 200);
    QCOMPARE(m_server.get(m_filePath).status, 500);
    QCOMPARE(m_server.get(m_filePath).status, 500);
    QCOMPARE(m_server.get(m_filePath).status, 200);
    // An unknown fault kind is refused with 400.
    const HttpResult refused = m_server.send("POST", QStringLiteral("/_test/chat/cdn_faults"), R"({"kind": "lost"})");
    QCOMPARE(refused.status, 400);
}

QTEST_MAIN(TestDevServerCdn)
#include "tst_devserver_cdn.moc"
