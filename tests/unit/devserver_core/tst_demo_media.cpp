// The demo's generated media as players and viewers read them: the Motion-JPEG AVI
// files (RIFF structure, header counts, index, every frame a decodable JPEG) and PDFs.

#include "chat/chat_demo.h"
#include "mjpeg_avi.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QtEndian>
#include <QtTest>

namespace {

// Reads the four bytes at `at` as an unsigned little-endian number, the byte order RIFF uses for
// every size and count; callers keep at + 4 within the data.
quint32 u32At(const QByteArray &data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// One RIFF chunk: its four-byte tag, the offset just past its 8-byte header, and the size the
// header states, which excludes any pad byte.
struct Chunk {
    QByteArray tag;
    qsizetype data;  // offset of the chunk's data
    quint32 size;
};

// The chunks inside [from, to), walked by their sizes and even padding; false when a
// size runs past the end.
bool chunks(const QByteArray &file, qsizetype from, qsizetype to, QList<Chunk> &out) {
    // Each chunk header is 8 bytes, a tag then a size, so a header that does not fit before `to`
    // fails the walk.
    qsizetype at = from;
    while (at < to) {
        if (at + 8 > to)
            return false;
        const Chunk chunk{file.mid(at, 4), at + 8, u32At(file, at + 4)};
        if (chunk.data + chunk.size > to)
            return false;
        out.append(chunk);
        // Odd-sized chunks are followed by one pad byte, so data at 20 with size 5 puts the next
        // header at 26, not 25.
        at = chunk.data + chunk.size + (chunk.size % 2);
    }
    // The walk must land exactly on `to`; an odd last chunk with no pad byte (to = 25, data 20,
    // size 5) leaves `at` at 26 and fails.
    return at == to;
}

// Returns the first chunk with the tag; when `listType` is given it also needs the first four data
// bytes (a LIST's type) to match, and only then is `file` read. The pointer refers into `list`, so
// it stays valid only while that list is unchanged.
const Chunk *find(const QList<Chunk> &list, const QByteArray &tag, const QByteArray &listType = {}, const QByteArray *file = nullptr) {
    for (const Chunk &c : list)
        if (c.tag == tag && (listType.isEmpty() || file->mid(c.data, 4) == listType))
            return &c;
    return nullptr;
}

// The fields a player needs from the file, filled by readAvi; rate is whole frames per second.
struct Avi {
    quint32 headerFrames = 0, streamFrames = 0, rate = 0, width = 0, height = 0;
    QByteArray handler;
    QList<QByteArray> frames;     // the "00dc" chunks in order
    QList<QByteArray> indexed;    // the chunks the index points at
};

// Reads what a player reads; an empty error on success.
QString readAvi(const QByteArray &file, Avi &avi) {
    // A RIFF AVI starts with "RIFF", a 4-byte size and the form type "AVI ", 12 bytes in all.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "AVI ")
        return QStringLiteral("no RIFF AVI header");
    // The RIFF size counts everything after its own first 8 bytes, so a 1000-byte file must state
    // 992.
    if (u32At(file, 4) != quint32(file.size() - 8))
        return QStringLiteral("RIFF size %1 for a file of %2 bytes").arg(u32At(file, 4)).arg(file.size());
    QList<Chunk> top;
    if (!chunks(file, 12, file.size(), top))
        return QStringLiteral("top-level chunks overrun");
    // Both headers and frames sit in LIST chunks, so they are told apart by the list type in their
    // first four data bytes.
    const Chunk *hdrl = find(top, "LIST", "hdrl", &file);
    const Chunk *movi = find(top, "LIST", "movi", &file);
    const Chunk *idx1 = find(top, "idx1");
    if (!hdrl || !movi || !idx1)
        return QStringLiteral("hdrl, movi or idx1 missing");
    QList<Chunk> header;
    // Starting at data + 4 skips the list type, so only the sub-chunks are walked.
    if (!chunks(file, hdrl->data + 4, hdrl->data + hdrl->size, header))
        return QStringLiteral("hdrl chunks overrun");
    const Chunk *avih = find(header, "avih");
    const Chunk *strl = find(header, "LIST", "strl", &file);
    if (!avih || avih->size != 56 || !strl)
        return QStringLiteral("avih or strl missing");
    // The 56-byte main header keeps total frames at offset 16, width at 32 and height at 36.
    avi.headerFrames = u32At(file, avih->data + 16);
    avi.width = u32At(file, avih->data + 32);
    avi.height = u32At(file, avih->data + 36);
    QList<Chunk> stream;
    if (!chunks(file, strl->data + 4, strl->data + strl->size, stream))
        return QStringLiteral("strl chunks overrun");
    const Chunk *strh = find(stream, "strh");
    const Chunk *strf = find(stream, "strf");
    // The stream header must be 56 bytes of type "vids" and the format 40 bytes, the video layout
    // a player expects.
    if (!strh || strh->size != 56 || !strf || strf->size != 40 || file.mid(strh->data, 4) != "vids")
        return QStringLiteral("no video stream header");
    avi.handler = file.mid(strh->data + 4, 4);
    // Frames per second is rate (offset 24) over scale (offset 20), with scale floored at 1 so
    // zero cannot divide; rate 5 over scale 1 gives 5, and 30000 over 1001 truncates to 29.
    avi.rate = u32At(file, strh->data + 24) / std::max<quint32>(1, u32At(file, strh->data + 20));
    avi.streamFrames = u32At(file, strh->data + 32);
    QList<Chunk> data;
    if (!chunks(file, movi->data + 4, movi->data + movi->size, data))
        return QStringLiteral("movi chunks overrun");
    // Only "00dc" chunks are kept as frames, in file order; any other chunk inside movi is
    // skipped.
    for (const Chunk &c : data)
        if (c.tag == "00dc")
            avi.frames << file.mid(c.data, c.size);
    // Index offsets count from the "movi" tag; each names a chunk and its length.
    const qsizetype moviTag = movi->data;
    // Each idx1 entry is 16 bytes: chunk id, flags, offset and length; a tail shorter than 16 is
    // not read.
    for (quint32 at = 0; at + 16 <= idx1->size; at += 16) {
        const qsizetype entry = idx1->data + at;
        const qsizetype chunkAt = moviTag + u32At(file, entry + 8);
        // The entry's id, the tag at its offset, and the length stored there must all agree, as a
        // player seeking by index relies on.
        if (file.mid(entry, 4) != "00dc" || file.mid(chunkAt, 4) != "00dc" || u32At(file, chunkAt + 4) != u32At(file, entry + 12))
            return QStringLiteral("index entry %1 does not point at its frame").arg(at / 16);
        avi.indexed << file.mid(chunkAt + 8, u32At(file, entry + 12));
    }
    return {};
}

// Encodes a solid-colour image as JPEG and forces the byte count's parity, appending one zero byte
// when it differs, so a 631-byte encoding asked to be even becomes 632.
QByteArray jpegFrame(QColor colour, QSize size, bool oddLength) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    if ((out.size() % 2 == 1) != oddLength)
        out.append('\0');  // bytes after the end-of-image marker are ignored by decoders
    return out;
}

}  // namespace

// Builds AVIs from known frames and checks them through readAvi, then checks the demo's video and
// PDF output.
class TestDemoMedia : public QObject {
    Q_OBJECT
private slots:
    void aviFromFrames_data();
    void aviFromFrames();
    void demoVideoPlays();
    void demoPdfPages();
};

// Odd-length frames get padded, and the index still finds every frame.
void TestDemoMedia::aviFromFrames_data() {
    // Each row gives one flag per frame, so the row's length is the frame count and each flag that
    // frame's length parity.
    QTest::addColumn<QList<bool>>("oddLengths");
    QTest::newRow("one even frame") << QList<bool>{false};
    QTest::newRow("one odd frame") << QList<bool>{true};
    QTest::newRow("odd and even mixed") << QList<bool>{true, false, true, true, false};
}

void TestDemoMedia::aviFromFrames() {
    QFETCH(QList<bool>, oddLengths);
    const QSize size(64, 48);
    QList<QByteArray> frames;
    for (int i = 0; i < oddLengths.size(); ++i)
        frames << jpegFrame(QColor::fromHsv(i * 50, 200, 200), size, oddLengths[i]);
    Avi avi;
    // Five frames per second at 64 by 48.
    const QString error = readAvi(dev::mjpegAvi(frames, size, 5), avi);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(avi.handler, QByteArray("MJPG"));
    QCOMPARE(avi.rate, 5u);
    QCOMPARE(avi.width, 64u);
    QCOMPARE(avi.height, 48u);
    QCOMPARE(avi.headerFrames, quint32(frames.size()));
    QCOMPARE(avi.streamFrames, quint32(frames.size()));
    // Frames must come back byte for byte, including any appended zero byte, so the AVI pad byte
    // must stay outside the chunk's stated size.
    QCOMPARE(avi.frames, frames);
    QCOMPARE(avi.indexed, frames);
    // No frames gives an empty file rather than an AVI with zero frames.
    QVERIFY(dev::mjpegAvi({}, size, 5).isEmpty());
}

void TestDemoMedia::demoVideoPlays() {
    Avi avi;
    const QString error = readAvi(dev::chat::demoVideo(QStringLiteral("Clip"), 1, 3), avi);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The frame count in the header is checked against 3 times the stream's own rate.
    QCOMPARE(avi.headerFrames, quint32(3 * avi.rate));
    QCOMPARE(avi.frames.size(), qsizetype(avi.headerFrames));
    QImage first, last;
    for (const QByteArray &frame : avi.frames) {
        const QImage image = QImage::fromData(frame, "JPEG");
        // A frame that fails to decode gives a null image of size 0 by 0, which fails this size
        // check.
        QCOMPARE(image.size(), QSize(int(avi.width), int(avi.height)));
        (first.isNull() ? first : last) = image;
    }
    QVERIFY(first != last);  // something moves
}

void TestDemoMedia::demoPdfPages() {
    QByteArray pdf = dev::chat::demoPdf(QStringLiteral("Handbook"), {QStringLiteral("One"), QStringLiteral("Two"),
                                                                    QStringLiteral("Three")});
    // The PDF is read from memory through a QIODevice.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // QTRY_COMPARE keeps polling the status until its timeout, so a load that completes after
    // load() returns still passes.
    QTRY_COMPARE(document.status(), QPdfDocument::Status::Ready);
    QCOMPARE(document.pageCount(), 3);
    QCOMPARE(document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Handbook"));
    // Page index 1 is the second page, so finding "Two" there shows the texts become pages in the
    // order given.
    QVERIFY(document.getAllText(1).text().contains(QLatin1String("Two")));
}

QTEST_MAIN(TestDemoMedia)
#include "tst_demo_media.moc"
