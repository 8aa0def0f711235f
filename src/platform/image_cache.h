#pragma once
// Pictures for the views, decoded at the size they are shown, off the user-interface
// thread. Decoded pictures stay in memory within a byte budget; fetched bytes stay on
// disk, keyed by their address without the query (the service signs its addresses anew
// while the file stays the same). Where the service's CDN resizes, the smaller file is
// fetched instead. Video first frames come through the same cache: a decoder draws the
// first frame once, its PNG is kept on disk like a fetched picture.
//
// Several views asking for the same picture share one fetch and one decode. A load
// dropped by every view that asked for it stops: its fetch is aborted, its queued video
// decoder never starts, its pending decodes are skipped.

#include "image_decode.h"
#include "video_frame_decoder.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class ImageDiskStore;
class VideoFrameQueue;

// One picture asked of the cache. It finishes once, later, from the event loop, with the
// picture or an error; deleting it before then cancels the request.
class ImageLoad : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    QImage image() const { return m_image; }
    QString errorString() const { return m_error; }

signals:
    void finished();

private:
    friend class ImageCache;
    ImageLoad() = default;
    void finish(const QImage &image, const QString &error);

    QImage m_image;
    QString m_error;
    bool m_finished = false;
};

enum class ImageSource {
    Picture,     // the address is a picture
    VideoFrame,  // the address is a video: its first frame
};

class ImageCache : public QObject {
    Q_OBJECT
public:
    // The address of the picture resized by the service, or the address unchanged.
    using SizedUrl = std::function<QUrl(const QUrl &url, QSize size, ImageFit fit)>;

    struct Options {
        QString diskDirectory;  // empty: nothing kept on disk
        qint64 memoryBytes = qint64(96) << 20;
        qint64 diskBytes = qint64(512) << 20;
        qint64 largestDownload = qint64(64) << 20;  // a larger file is refused
        SizedUrl sizedUrl;
        VideoFrameDecoderFactory videoDecoders = makeMediaFrameDecoder;
        int maxVideoDecoders = 2;
    };

    explicit ImageCache(Options options, QObject *parent = nullptr);
    ~ImageCache() override;

    // Starts loading `url` (web address or local file) decoded within `size` (device
    // pixels; see planDecode). Call on this object's thread.
    std::unique_ptr<ImageLoad> load(const QUrl &url, QSize size, ImageFit fit = ImageFit::Clip,
                                    ImageSource source = ImageSource::Picture);

    // The file kept on disk for the picture at `url` (any signature of it), or empty.
    QString cachedFile(const QUrl &url) const;

    // Forgets every picture, in memory and on disk.
    void clear();

    qint64 memoryBytesUsed() const { return m_memory.totalCost(); }
    // Loads under way (shared loads count once).
    int pendingCount() const { return int(m_jobs.size()); }
    QNetworkAccessManager *network() const { return m_network; }
    const VideoFrameQueue *videoFrames() const { return m_videoFrames; }

private:
    struct Job;
    struct Result;

    std::shared_ptr<Job> jobFor(const QUrl &url, QSize size, ImageFit fit, ImageSource source, bool *created);
    void start(const std::shared_ptr<Job> &job);
    void readFromDisk(const std::shared_ptr<Job> &job);
    void fetch(const std::shared_ptr<Job> &job);
    void fetched(const std::shared_ptr<Job> &job, QNetworkReply *reply);
    void decodeVideoFrame(const std::shared_ptr<Job> &job);
    void decodeWanted(const std::shared_ptr<Job> &job, bool storeBytes);
    void decoded(const std::shared_ptr<Job> &job, const QList<Result> &results);
    void fail(const std::shared_ptr<Job> &job, const QString &error);
    void forget(const void *load, const QString &key);
    void stop(const std::shared_ptr<Job> &job);

    Options m_options;
    std::shared_ptr<ImageDiskStore> m_disk;
    QNetworkAccessManager *m_network = nullptr;
    VideoFrameQueue *m_videoFrames = nullptr;
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QThreadPool m_workers;
};

}  // namespace platform
