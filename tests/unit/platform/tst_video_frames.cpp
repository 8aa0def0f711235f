// Video first frames: at most two decoders at once with the rest queued, each released
// after it answered; frames kept as PNG on disk; failures reported; and the real media
// player's first frame of a small Motion-JPEG video.

#include "image_cache.h"
#include "media_engine_check.h"
#include "test_video.h"
#include "video_frame_queue.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::ImageCache;
using platform::ImageFit;
using platform::ImageLoad;
using platform::ImageSource;
using platform::VideoFrameDecoder;

namespace {

// Declared ahead because DecoderLog holds pointers to it.
class FakeDecoder;

// Shared by every fake made from one factory. The QPointers turn null when a decoder is deleted,
// which is how the tests see a release. alive and mostAlive track live decoders and their peak, to
// check the limit of two.
struct DecoderLog {
    QList<QPointer<FakeDecoder>> started;
    QList<QUrl> videos;
    int alive = 0;
    int mostAlive = 0;
};

// Answers only when the test says so.
class FakeDecoder : public VideoFrameDecoder {
public:
    // Raises the live count and records the peak. With two alive, a third made after one is
    // destroyed keeps the peak at 2.
    explicit FakeDecoder(DecoderLog *log) : m_log(log) { m_log->mostAlive = std::max(m_log->mostAlive, ++m_log->alive); }
    ~FakeDecoder() override { --m_log->alive; }
    // Only records the call; nothing answers until the test calls succeed or fail.
    void start(const QUrl &video) override {
        m_log->started << this;
        m_log->videos << video;
    }
    // A red frame with an empty error string. The 640×360 default gives the cache a wide frame to
    // scale.
    void succeed(QSize size = {640, 360}) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(Qt::red);
        emit finished(frame, {});
    }
    // A null image with an error string, which the queue passes to its callback and the cache
    // exposes as errorString.
    void fail() { emit finished({}, QStringLiteral("The video cannot be played.")); }

private:
    DecoderLog *m_log;
};

// Each call builds a new fake that logs into the same DecoderLog.
platform::VideoFrameDecoderFactory fakes(DecoderLog *log) {
    return [log] { return std::make_unique<FakeDecoder>(log); };
}

// Frames saved to disk land in the temporary directory and vanish with it.
ImageCache::Options withFakes(const QTemporaryDir &dir, DecoderLog *log) {
    ImageCache::Options options;
    options.diskDirectory = dir.path();
    options.videoDecoders = fakes(log);
    return options;
}

// A distinct address per n, with a sig query that changes with n as well.
QUrl video(int n) {
    return QUrl(QStringLiteral("https://cdn.example.com/v%1.mp4?sig=%2").arg(n).arg(n * 7));
}

// Checks isFinished before creating the spy, because a load that already finished would never
// signal again. A timeout returns a null image, just as a failure does.
QImage wait(ImageLoad *load, int timeoutMs = 10000) {
    if (!load->isFinished()) {
        QSignalSpy finished(load, &ImageLoad::finished);
        if (!finished.wait(timeoutMs))
            return {};
    }
    return load->image();
}

}  // namespace

class VideoFramesTest : public QObject {
    Q_OBJECT

private slots:
    void queueRunsTwoAtOnceAndReleasesEach() {
        DecoderLog log;
        // At most two decoders run at once.
        platform::VideoFrameQueue queue(fakes(&log), 2);
        QList<QString> answers;
        QList<quint64> tickets;
        for (int i = 0; i < 5; ++i)
            tickets << queue.enqueue(video(i), [&answers, i](const QImage &frame, const QString &error) {
                answers << QStringLiteral("%1:%2").arg(i).arg(frame.isNull() ? error : QStringLiteral("frame"));
            });
        // Of five videos only the first two start; the other three wait.
        QCOMPARE(log.videos, (QList<QUrl>{video(0), video(1)}));
        QCOMPARE(queue.runningCount(), 2);
        QCOMPARE(queue.waitingCount(), 3);

        // An answer releases its decoder; the next video starts once it is gone.
        log.started[0]->succeed();
        // The callback runs inside succeed itself, so a plain QCOMPARE is enough here.
        QCOMPARE(answers, QList<QString>{QStringLiteral("0:frame")});
        // The decoder is deleted later, not during its own signal, so this polls.
        QTRY_VERIFY(!log.started[0]);
        QTRY_COMPARE(log.videos.last(), video(2));

        // A waiting video dropped never starts; a running one dropped is released.
        queue.cancel(tickets[4]);
        queue.cancel(tickets[1]);
        // The cancelled running decoder is released, its callback never runs, and its slot goes to
        // video 3.
        QTRY_VERIFY(!log.started[1]);
        QTRY_COMPARE(log.videos.last(), video(3));
        // started[2] and started[3] are videos 2 and 3, since video 4 was cancelled before its
        // turn.
        log.started[2]->fail();
        log.started[3]->succeed();
        QCOMPARE(answers, (QList<QString>{QStringLiteral("0:frame"), QStringLiteral("2:The video cannot be played."),
                                          QStringLiteral("3:frame")}));
        // Videos 0 to 3 started; video 4 never did.
        QCOMPARE(log.videos.size(), 4);
        QCOMPARE(log.mostAlive, 2);
        QTRY_COMPARE(log.alive, 0);
        QCOMPARE(queue.runningCount() + queue.waitingCount(), 0);
    }

    void framesAreKeptOnDisk() {
        QTemporaryDir dir;
        DecoderLog log;
        const ImageCache::Options options = withFakes(dir, &log);
        {
            ImageCache cache(options);
            // Two views of one video share its decoder.
            const auto tile = cache.load(video(1), QSize(100, 100), ImageFit::Clip, ImageSource::VideoFrame);
            // Same address, different size and fit: both loads wait on one decoder.
            const auto other = cache.load(video(1), QSize(40, 40), ImageFit::Crop, ImageSource::VideoFrame);
            QTRY_COMPARE(log.videos.size(), 1);
            log.started[0]->succeed(QSize(640, 360));
            // Clip keeps the aspect ratio within 100×100: 640×360 becomes 100×56.25, stored as
            // 100×56. Crop fills the full 40×40.
            QCOMPARE(wait(tile.get()).size(), QSize(100, 56));
            QCOMPARE(wait(other.get()).size(), QSize(40, 40));
            QCOMPARE(QColor(tile->image().pixel(50, 28)), QColor(Qt::red));
        }
        // Another run, with the address signed anew: from disk, no decoder.
        ImageCache nextRun(options);
        QUrl resigned = video(1);
        resigned.setQuery(QStringLiteral("sig=other"));
        const auto again = nextRun.load(resigned, QSize(100, 100), ImageFit::Clip, ImageSource::VideoFrame);
        QCOMPARE(wait(again.get()).size(), QSize(100, 56));
        // Still one decoder call, so the disk entry matched even though the query changed.
        QCOMPARE(log.videos.size(), 1);
    }

    void failureIsReportedAndNotKept() {
        QTemporaryDir dir;
        DecoderLog log;
        const ImageCache::Options options = withFakes(dir, &log);
        ImageCache cache(options);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto load = cache.load(video(2), QSize(100, 100), ImageFit::Clip, ImageSource::VideoFrame);
            // A failure is not stored: the second attempt starts a second decoder.
            QTRY_COMPARE(log.videos.size(), attempt);
            log.started.last()->fail();
            QVERIFY(wait(load.get()).isNull());
            QCOMPARE(load->errorString(), QStringLiteral("The video cannot be played."));
        }
    }

    void manyVideosQueueBehindTwoDecoders() {
        QTemporaryDir dir;
        DecoderLog log;
        const ImageCache::Options options = withFakes(dir, &log);
        ImageCache cache(options);
        std::vector<std::unique_ptr<ImageLoad>> loads;
        for (int i = 0; i < 6; ++i)
            loads.push_back(cache.load(video(10 + i), QSize(50, 50), ImageFit::Clip, ImageSource::VideoFrame));
        // The disk is read first: wait until the decoders are asked for.
        QTRY_COMPARE(cache.videoFrames()->runningCount() + cache.videoFrames()->waitingCount(), 6);
        QCOMPARE(cache.videoFrames()->runningCount(), 2);
        // A tile scrolled away before its turn never starts a decoder.
        loads[5].reset();
        // The disk reads finish in any order: answer whichever decoders run.
        int answered = 0;
        // Each answer frees a slot for the next waiting video, so this keeps answering newly
        // started decoders until five have answered.
        while (answered < 5) {
            QTRY_VERIFY(log.started.size() > answered);
            for (; answered < log.started.size(); ++answered)
                log.started[answered]->succeed();
        }
        for (int i = 0; i < 5; ++i)
            QVERIFY(!wait(loads[i].get()).isNull());
        QCOMPARE(log.videos.size(), 5);
        QVERIFY(!log.videos.contains(video(15)));
        QCOMPARE(log.mostAlive, 2);
    }

    void firstFrameOfARealVideo() {
        if (const QString problem = platform::mediaEngineProblem(platform::MediaUse::VideoFrames); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.avi"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A 160×120 clip whose first frame is red and whose later frames are blue, so a red centre
        // proves the first frame was taken.
        file.write(testvideo::mjpegAvi(QSize(160, 120), {Qt::red, Qt::blue, Qt::blue, Qt::blue}));
        file.close();
        const QString broken = dir.filePath(QStringLiteral("broken.avi"));
        QFile junk(broken);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of "x" are no video, so this load must fail.
        junk.write(QByteArray(4096, 'x'));
        junk.close();

        ImageCache::Options options;
        // No videoDecoders option is given, so the cache uses its own decoders and the real media
        // player.
        options.diskDirectory = dir.filePath(QStringLiteral("cache"));
        ImageCache cache(options);
        const auto frame = cache.load(QUrl::fromLocalFile(path), QSize(80, 80), ImageFit::Clip, ImageSource::VideoFrame);
        const auto failed = cache.load(QUrl::fromLocalFile(broken), QSize(80, 80), ImageFit::Clip, ImageSource::VideoFrame);
        const QImage image = wait(frame.get(), 30000);
        QVERIFY2(!image.isNull(), qPrintable(frame->errorString()));
        // 160×120 fitted into 80×80 with Clip gives 80×60.
        QCOMPARE(image.size(), QSize(80, 60));
        const QColor centre = image.pixelColor(40, 30);
        // Loose bounds leave room for JPEG colour drift.
        QVERIFY2(centre.red() > 200 && centre.blue() < 60, qPrintable(centre.name()));
        QVERIFY(wait(failed.get(), 30000).isNull());
        QVERIFY(!failed->errorString().isEmpty());
        // Both decoders are released once they have answered.
        QTRY_COMPARE(cache.videoFrames()->runningCount(), 0);
    }
};

QTEST_MAIN(VideoFramesTest)
#include "tst_video_frames.moc"
