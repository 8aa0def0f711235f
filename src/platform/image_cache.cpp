/*
 * Loads pictures and video first frames for views, sharing one Job per source among all loads that
 * want it. load() answers from the in-memory QCache when it can; otherwise it attaches a Want to
 * the job that jobFor() finds or creates. start() sends a new job to local decoding, the disk
 * store, the video frame queue or a network fetch, and a disk miss falls through to the last two.
 * Bytes end in decodeWanted(), which decodes each new target size on the thread pool and posts the
 * results back to this object's thread. decoded() then fills the memory cache, finishes the loads,
 * and either decodes sizes added meanwhile or drops the job. Worker tasks hold only weak job
 * pointers and the abandoned flag, so the work of a stopped job is discarded.
 */
#include "image_cache.h"

#include "image_disk_store.h"
#include "video_frame_queue.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <atomic>

namespace platform {

namespace {

// Qt aborts a transfer that makes no progress for this long; the reply then finishes with an
// error.
constexpr int kTransferTimeoutMs = 30000;
// Set as a property on a reply aborted for its size, so fetched() can tell that abort from other
// errors.
constexpr const char *kTooLarge = "korviTooLarge";

QString fitName(ImageFit fit) {
    switch (fit) {
    case ImageFit::Clip: return QStringLiteral("clip");
    case ImageFit::Crop: return QStringLiteral("crop");
    case ImageFit::Scale: return QStringLiteral("scale");
    case ImageFit::Fill: return QStringLiteral("fill");
    }
    return {};
}

bool isLocal(const QUrl &url) {
    return url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

// QFile opens Qt resources as ':' plus the path, e.g. qrc:/img/a.png becomes :/img/a.png.
QString localPath(const QUrl &url) {
    return url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
}

// Why a fetch failed, without the address: signed addresses are secrets of a kind.
QString fetchError(QNetworkReply *reply) {
    // The status is 0 when no HTTP answer arrived, so timeouts and aborts take the network-error
    // branch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("The picture could not be fetched (HTTP %1).").arg(status);
    return QStringLiteral("The picture could not be fetched (network error %1).").arg(int(reply->error()));
}

}  // namespace

void ImageLoad::finish(const QImage &image, const QString &error) {
    // Later calls are ignored, so a load finishes at most once.
    if (m_finished)
        return;
    m_finished = true;
    m_image = image;
    // A null picture with no reason given still gets an error text, so a failed load never reports
    // an empty error.
    m_error = image.isNull() && error.isEmpty() ? QStringLiteral("The picture cannot be shown.") : error;
    emit finished();
}

// A view's wish: which load, decoded how.
struct Want {
    // Turns null when the view deletes its load before results arrive.
    QPointer<ImageLoad> load;
    // Compared in forget(), where only the address of the destroyed load is at hand.
    const void *id = nullptr;
    QString memoryKey;
    QSize size;
    ImageFit fit = ImageFit::Clip;
};

// The loads that share one file: its fetch (or video decoder), its bytes, its decodes.
struct ImageCache::Job {
    QString key;
    QUrl source;  // fetched, read or played
    ImageSource kind = ImageSource::Picture;
    bool local = false;
    QList<Want> wants;
    QSet<QString> decoding;  // memory keys a worker is decoding
    QPointer<QNetworkReply> reply;
    // Non-zero while the frame queue holds this job's request; stop() cancels by it.
    quint64 videoTicket = 0;
    QByteArray bytes;
    bool workerBusy = false;
    // Shared with the worker tasks, which can outlive the job. stop() and the cache's destructor
    // set it, and queued or running work then returns early.
    std::shared_ptr<std::atomic_bool> abandoned = std::make_shared<std::atomic_bool>(false);
};

struct ImageCache::Result {
    QString memoryKey;
    QImage image;
    QString error;
};

ImageCache::ImageCache(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)),
      m_videoFrames(new VideoFrameQueue(m_options.videoDecoders, m_options.maxVideoDecoders, this)) {
    // Without a directory m_disk stays null, and start() goes straight to the video decoder or the
    // network.
    if (!m_options.diskDirectory.isEmpty())
        m_disk = std::make_shared<ImageDiskStore>(m_options.diskDirectory, m_options.diskBytes);
    // Costs are picture sizes in bytes, so the budget is in bytes.
    m_memory.setMaxCost(m_options.memoryBytes);
    // Decoding is bound by memory bandwidth more than by cores: two at once is plenty.
    m_workers.setMaxThreadCount(2);
}

ImageCache::~ImageCache() {
    // Every job is flagged before waiting, so pending tasks return early; the tasks capture this,
    // so the wait must come before destruction.
    for (const auto &job : std::as_const(m_jobs))
        job->abandoned->store(true);
    m_workers.waitForDone();
}

std::unique_ptr<ImageLoad> ImageCache::load(const QUrl &url, QSize size, ImageFit fit, ImageSource source) {
    std::unique_ptr<ImageLoad> load(new ImageLoad);
    ImageLoad *raw = load.get();
    // Kind, fit, size and address all enter the key, so each size is cached apart. E.g. a 200x100
    // cropped picture gives "image|crop|200x100|" plus the address key.
    const QString memoryKey = QStringLiteral("%1|%2|%3x%4|%5")
                                  .arg(source == ImageSource::VideoFrame ? QStringLiteral("video") : QStringLiteral("image"),
                                       fitName(fit))
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(imageCacheKey(url));
    // Even a hit finishes from the event loop, so the caller can connect to finished() after
    // load() returns.
    if (const QImage *hit = m_memory.object(memoryKey)) {
        QMetaObject::invokeMethod(raw, [raw, image = *hit] { raw->finish(image, {}); }, Qt::QueuedConnection);
        return load;
    }
    const QString scheme = url.scheme();
    // Only local files, Qt resources and http(s) are accepted; anything else fails without a job.
    if (!url.isValid() || !(isLocal(url) || scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        QMetaObject::invokeMethod(raw, [raw] { raw->finish({}, QStringLiteral("The picture's address is not valid.")); },
                                  Qt::QueuedConnection);
        return load;
    }
    bool created = false;
    const std::shared_ptr<Job> job = jobFor(url, size, fit, source, &created);
    job->wants.append({raw, raw, memoryKey, size, fit});
    // Deleting the load withdraws its want. The job key is captured because the load keeps no link
    // to its job.
    connect(raw, &QObject::destroyed, this, [this, raw, key = job->key] { forget(raw, key); });
    // Only a new job starts work. A load joining an existing job is picked up when that job's
    // bytes reach decodeWanted(), or by decoded() if a decode is already running.
    if (created)
        start(job);
    return load;
}

QString ImageCache::cachedFile(const QUrl &url) const {
    if (!m_disk || isLocal(url))
        return {};
    const QString path = m_disk->pathFor(imageCacheKey(url));
    return QFile::exists(path) ? path : QString();
}

std::shared_ptr<ImageCache::Job> ImageCache::jobFor(const QUrl &url, QSize size, ImageFit fit, ImageSource source,
                                                   bool *created) {
    QUrl fetched = url;
    QString key;
    if (source == ImageSource::VideoFrame) {
        // Kept apart from a picture at the same address, since the stored bytes are a PNG frame,
        // not the file.
        key = QStringLiteral("video|") + imageCacheKey(url);
    } else if (isLocal(url)) {
        // Local files share a job by path and are neither fetched nor kept on disk.
        key = QStringLiteral("file|") + localPath(url);
    } else {
        if (m_options.sizedUrl)
            fetched = m_options.sizedUrl(url, size, fit);
        key = imageCacheKey(url);
        // A picture the CDN made smaller is another file than the original.
        if (fetched != url)
            key += QStringLiteral("|%1x%2|%3").arg(size.width()).arg(size.height()).arg(fitName(fit));
    }
    // operator[] inserts an empty pointer for a new key, which is filled just below.
    std::shared_ptr<Job> &job = m_jobs[key];
    *created = !job;
    if (!job) {
        job = std::make_shared<Job>();
        job->key = key;
        job->source = fetched;
        job->kind = source;
        // Only local pictures are decoded straight from the file; a local video still goes through
        // the frame queue.
        job->local = source == ImageSource::Picture && isLocal(url);
    }
    return job;
}

void ImageCache::start(const std::shared_ptr<Job> &job) {
    if (job->local)
        decodeWanted(job, false);
    else if (m_disk)
        readFromDisk(job);
    else if (job->kind == ImageSource::VideoFrame)
        decodeVideoFrame(job);
    else
        fetch(job);
}

void ImageCache::readFromDisk(const std::shared_ptr<Job> &job) {
    job->workerBusy = true;
    // The worker holds the job weakly, so it does not keep a stopped job alive.
    m_workers.start([this, weak = std::weak_ptr<Job>(job), disk = m_disk, key = job->key, abandoned = job->abandoned] {
        if (abandoned->load())
            return;
        // An empty read counts as a miss.
        QByteArray bytes = disk->read(key);
        // Results are posted back to this object's thread, where jobs are touched.
        QMetaObject::invokeMethod(this, [this, weak, bytes = std::move(bytes)] {
            const std::shared_ptr<Job> job = weak.lock();
            if (!job)
                return;
            job->workerBusy = false;
            if (!bytes.isEmpty()) {
                job->bytes = bytes;
                decodeWanted(job, false);
            } else if (job->kind == ImageSource::VideoFrame) {
                decodeVideoFrame(job);
            } else {
                fetch(job);
            }
        }, Qt::QueuedConnection);
    });
}

void ImageCache::fetch(const std::shared_ptr<Job> &job) {
    QNetworkRequest request(job->source);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    job->reply = reply;
    const qint64 largest = m_options.largestDownload;
    // Checked on each progress report against both the bytes received and the announced total. An
    // over-large file is stopped as soon as its size is known, e.g. a 100 MiB total against a 64
    // MiB limit.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, largest](qint64 received, qint64 total) {
        if (received > largest || total > largest) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    // With this object as receiver, stop()'s disconnect(this) keeps an aborted reply from reaching
    // fetched().
    connect(reply, &QNetworkReply::finished, this, [this, weak = std::weak_ptr<Job>(job), reply] {
        // Deleted later in every case, also when the job is already gone.
        reply->deleteLater();
        if (const std::shared_ptr<Job> job = weak.lock())
            fetched(job, reply);
    });
}

void ImageCache::fetched(const std::shared_ptr<Job> &job, QNetworkReply *reply) {
    // Cleared first, so a later stop() does not abort a reply that has already finished.
    job->reply = nullptr;
    if (reply->property(kTooLarge).toBool()) {
        fail(job, QStringLiteral("The picture is too large."));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(job, fetchError(reply));
        return;
    }
    job->bytes = reply->readAll();
    // true: fetched bytes go to the disk store if any size decodes from them.
    decodeWanted(job, true);
}

void ImageCache::decodeVideoFrame(const std::shared_ptr<Job> &job) {
    // The ticket lets stop() cancel a decoder that has not started yet.
    job->videoTicket = m_videoFrames->enqueue(job->source, [this, weak = std::weak_ptr<Job>(job)](const QImage &frame,
                                                                                               const QString &error) {
        const std::shared_ptr<Job> job = weak.lock();
        if (!job)
            return;
        job->videoTicket = 0;
        if (frame.isNull()) {
            fail(job, error);
            return;
        }
        // The frame is kept as PNG, then decoded for each size like any picture.
        job->workerBusy = true;
        // The PNG is encoded on the pool and then serves as the job's bytes: stored on disk and
        // decoded per size like a fetched file.
        m_workers.start([this, weak, frame] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            frame.save(&buffer, "PNG");
            QMetaObject::invokeMethod(this, [this, weak, png] {
                const std::shared_ptr<Job> job = weak.lock();
                if (!job)
                    return;
                job->workerBusy = false;
                job->bytes = png;
                decodeWanted(job, true);
            }, Qt::QueuedConnection);
        });
    });
}

void ImageCache::decodeWanted(const std::shared_ptr<Job> &job, bool storeBytes) {
    struct Target {
        QString memoryKey;
        QSize size;
        ImageFit fit;
    };
    QList<Target> targets;
    // A size already being decoded is skipped; its want is finished by the decode that is running.
    for (const Want &want : std::as_const(job->wants)) {
        if (job->decoding.contains(want.memoryKey))
            continue;
        job->decoding.insert(want.memoryKey);
        targets.append({want.memoryKey, want.size, want.fit});
    }
    // Nothing new to decode, e.g. every view asked for a size that is already being decoded.
    if (targets.isEmpty())
        return;
    job->workerBusy = true;
    // A local job opens its file in the worker; other jobs decode from a copy of the bytes made
    // for the task.
    const QString path = job->local ? localPath(job->source) : QString();
    m_workers.start([this, weak = std::weak_ptr<Job>(job), targets, path, bytes = job->bytes, storeBytes,
                     disk = storeBytes ? m_disk : nullptr, key = job->key, abandoned = job->abandoned] {
        QList<Result> results;
        bool anyDecoded = false;
        for (const Target &target : targets) {
            // Checked before each target, so a stopped job quits between decodes and posts no
            // results.
            if (abandoned->load())
                return;
            Result result{target.memoryKey, {}, {}};
            if (path.isEmpty()) {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                result.image = decodeImage(&buffer, target.size, target.fit, &result.error);
            } else {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    result.image = decodeImage(&file, target.size, target.fit, &result.error);
                else
                    result.error = QStringLiteral("The file cannot be read.");
            }
            anyDecoded = anyDecoded || !result.image.isNull();
            results.append(result);
        }
        // Only bytes that made a picture are worth keeping.
        if (disk && anyDecoded)
            disk->write(key, bytes);
        QMetaObject::invokeMethod(this, [this, weak, results] {
            if (const std::shared_ptr<Job> job = weak.lock())
                decoded(job, results);
        }, Qt::QueuedConnection);
    });
}

void ImageCache::decoded(const std::shared_ptr<Job> &job, const QList<Result> &results) {
    job->workerBusy = false;
    for (const Result &result : results) {
        job->decoding.remove(result.memoryKey);
        // QCache may evict older pictures to stay within budget, or drop this one if it alone
        // exceeds the budget.
        if (!result.image.isNull())
            m_memory.insert(result.memoryKey, new QImage(result.image), result.image.sizeInBytes());
        QList<QPointer<ImageLoad>> done;
        // Every want with this memory key is finished, including wants added during the decode.
        job->wants.removeIf([&](const Want &want) {
            if (want.memoryKey != result.memoryKey)
                return false;
            done.append(want.load);
            return true;
        });
        // Wants are removed before finishing. A finished handler may delete its load and re-enter
        // forget(), which could then stop the job.
        for (const QPointer<ImageLoad> &load : done)
            if (load)
                load->finish(result.image, result.error);
    }
    // The job leaves m_jobs only if it is still the one registered under its key; stop() may
    // already have removed it during a finished handler.
    if (!job->wants.isEmpty())
        decodeWanted(job, false);  // views that asked for other sizes meanwhile
    else if (m_jobs.value(job->key) == job)
        m_jobs.remove(job->key);
}

void ImageCache::fail(const std::shared_ptr<Job> &job, const QString &error) {
    // Taken out first, so the loads finished below find an empty job.
    const QList<Want> wants = std::exchange(job->wants, {});
    if (m_jobs.value(job->key) == job)
        m_jobs.remove(job->key);
    for (const Want &want : wants)
        if (want.load)
            want.load->finish({}, error);
}

void ImageCache::forget(const void *load, const QString &key) {
    const std::shared_ptr<Job> job = m_jobs.value(key);
    // Nothing to withdraw once the job has finished or failed.
    if (!job)
        return;
    job->wants.removeIf([load](const Want &want) { return want.id == load; });
    if (job->wants.isEmpty())
        stop(job);
}

void ImageCache::stop(const std::shared_ptr<Job> &job) {
    job->abandoned->store(true);
    if (QNetworkReply *reply = job->reply) {
        job->reply = nullptr;
        // Disconnected first, so the abort's finished signal does not reach fetched() and fail the
        // job.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (job->videoTicket)
        m_videoFrames->cancel(std::exchange(job->videoTicket, 0));
    // A pool task still running sees the abandoned flag or finds its weak pointer expired.
    m_jobs.remove(job->key);
}

void ImageCache::clear() {
    m_memory.clear();
    // Clearing the disk runs on the pool; jobs under way are left to finish.
    if (m_disk)
        m_workers.start([disk = m_disk] { disk->clear(); });
}

}  // namespace platform
