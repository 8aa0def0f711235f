#include "mjpeg_avi.h"

#include <QtEndian>

#include <algorithm>

namespace dev {

namespace {

class RiffWriter {
public:
    void fourcc(const char (&tag)[5]) { m_out.append(tag, 4); }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        m_out.append(b, 2);
    }
    // Starts a chunk ("RIFF" and "LIST" ones take a form type); end() writes its size.
    void begin(const char (&tag)[5]) {
        fourcc(tag);
        m_open.append(m_out.size());
        u32(0);
    }
    void end() {
        const qsizetype at = m_open.takeLast();
        qToLittleEndian(quint32(m_out.size() - at - 4), m_out.data() + at);
        if (m_out.size() % 2)
            m_out.append('\0');  // chunks start on even offsets
    }
    void raw(const QByteArray &bytes) { m_out.append(bytes); }
    qsizetype size() const { return m_out.size(); }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
    QList<qsizetype> m_open;
};

constexpr quint32 kHasIndex = 0x10;
constexpr quint32 kKeyFrame = 0x10;

}  // namespace

QByteArray mjpegAvi(const QList<QByteArray> &frames, QSize size, int framesPerSecond) {
    if (frames.isEmpty() || size.isEmpty() || framesPerSecond <= 0)
        return {};
    quint32 largest = 0;
    for (const QByteArray &frame : frames)
        largest = std::max(largest, quint32(frame.size()));
    const auto count = quint32(frames.size());
    const auto width = quint32(size.width());
    const auto height = quint32(size.height());

    RiffWriter w;
    w.begin("RIFF");
    w.fourcc("AVI ");
    w.begin("LIST");
    w.fourcc("hdrl");
    w.begin("avih");
    w.u32(1000000 / quint32(framesPerSecond));    // microseconds per frame
    w.u32(largest * quint32(framesPerSecond));    // most bytes per second
    w.u32(0);                                     // padding granularity
    w.u32(kHasIndex);
    w.u32(count);
    w.u32(0);                                     // initial frames
    w.u32(1);                                     // streams
    w.u32(largest);                               // suggested buffer size
    w.u32(width);
    w.u32(height);
    for (int i = 0; i < 4; ++i)
        w.u32(0);                                 // reserved
    w.end();
    w.begin("LIST");
    w.fourcc("strl");
    w.begin("strh");
    w.fourcc("vids");
    w.fourcc("MJPG");
    w.u32(0);                                     // flags
    w.u16(0);                                     // priority
    w.u16(0);                                     // language
    w.u32(0);                                     // initial frames
    w.u32(1);                                     // scale
    w.u32(quint32(framesPerSecond));              // rate: rate / scale frames per second
    w.u32(0);                                     // start
    w.u32(count);                                 // length in frames
    w.u32(largest);
    w.u32(0xffffffff);                            // quality: the default
    w.u32(0);                                     // sample size: varies
    w.u16(0);                                     // frame rectangle
    w.u16(0);
    w.u16(quint16(width));
    w.u16(quint16(height));
    w.end();
    w.begin("strf");                              // BITMAPINFOHEADER
    w.u32(40);
    w.u32(width);
    w.u32(height);
    w.u16(1);                                     // planes
    w.u16(24);                                    // bits per pixel
    w.fourcc("MJPG");
    w.u32(width * height * 3);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.end();
    w.end();                                      // strl
    w.end();                                      // hdrl

    w.begin("LIST");
    const qsizetype moviTag = w.size();           // index offsets count from the "movi" tag
    w.fourcc("movi");
    QList<QPair<quint32, quint32>> index;         // offset, length
    for (const QByteArray &frame : frames) {
        index.append({quint32(w.size() - moviTag), quint32(frame.size())});
        w.begin("00dc");
        w.raw(frame);
        w.end();
    }
    w.end();                                      // movi
    w.begin("idx1");
    for (const auto &[offset, length] : index) {
        w.fourcc("00dc");
        w.u32(kKeyFrame);
        w.u32(offset);
        w.u32(length);
    }
    w.end();
    w.end();                                      // RIFF
    return w.take();
}

}  // namespace dev
