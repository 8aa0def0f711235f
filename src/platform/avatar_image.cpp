#include "avatar_image.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <Magick++.h>

#include <list>
#include <mutex>
#include <set>

namespace platform {

namespace {

constexpr MagickCore::MagickSizeType kMaxSide = 16384;
constexpr MagickCore::MagickSizeType kMaxFramePixels = 64ull * 1000 * 1000;

// Decoders this program lets near a picked file; every other coder (scripts, vector and
// document formats, raw data) stays unused.
const std::set<std::string> kReadable = {"PNG", "JPEG", "GIF", "BMP", "BMP3", "TIFF", "TGA",
                                         "ICO", "CUR", "WEBP", "PVR"};

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::area(kMaxFramePixels);
        Magick::ResourceLimits::memory(512ull << 20);
        Magick::ResourceLimits::map(1024ull << 20);
        Magick::ResourceLimits::disk(1024ull << 20);
        Magick::ResourceLimits::listLength(1000);
        // One thread: the work already runs off the UI thread, and OpenMP workers that spin
        // while waiting cost more than they give on a busy machine.
        Magick::ResourceLimits::thread(1);
    });
}

bool keepsFrames(const std::string &encoder) {
    return encoder == "GIF";
}

}  // namespace

QString avatarEncoderFor(const QString &extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    if (e == QLatin1String("tif") || e == QLatin1String("tiff"))
        return QStringLiteral("TIFF");
    if (e == QLatin1String("ico") || e == QLatin1String("cur"))
        return QStringLiteral("ICO");
    for (const char *same : {"png", "gif", "bmp", "tga", "pvr"})
        if (e == QLatin1String(same))
            return e.toUpper();
    return {};
}

QByteArray makeAvatarImage(const QByteArray &contents, const QString &extension, int side) {
    const std::string encoder = avatarEncoderFor(extension).toStdString();
    if (encoder.empty())
        throw AvatarImageError("no image format for the extension \"" + extension.toStdString() + "\"");
    if (contents.isEmpty())
        throw AvatarImageError("the file is empty");
    initialiseOnce();
    try {
        const Magick::Blob input(contents.constData(), size_t(contents.size()));
        Magick::Image probe;
        probe.quiet(true);
        probe.ping(input);
        const std::string format = probe.magick();
        if (!kReadable.count(format))
            throw AvatarImageError("the file is no picture this program reads (" + format + ")");
        if (MagickCore::MagickSizeType(probe.columns()) * probe.rows() > kMaxFramePixels)
            throw AvatarImageError("the picture is too large");

        Magick::ReadOptions options;
        options.quiet(true);
        if (format == "JPEG") {
            // Lets the decoder scale down while it reads (a camera picture by 1/4 or 1/8):
            // the JPEG reader takes the hint from this define, not from the size alone.
            const Magick::Geometry hint(size_t(side) * 2, size_t(side) * 2);
            options.size(hint);
            MagickCore::SetImageOption(options.imageInfo(), "jpeg:size", std::string(hint).c_str());
        }
        std::list<Magick::Image> frames;
        Magick::readImages(&frames, input, options);
        if (frames.empty())
            throw AvatarImageError("the file holds no picture");
        if (!keepsFrames(encoder))
            frames.resize(1);
        else if (frames.size() > 1) {
            std::list<Magick::Image> whole;
            Magick::coalesceImages(&whole, frames.begin(), frames.end());
            frames.swap(whole);
        }
        for (Magick::Image &frame : frames) {
            frame.autoOrient();
            Magick::Geometry cover{static_cast<size_t>(side), static_cast<size_t>(side)};
            cover.fillArea(true);
            // Bilinear: at a quarter of the size or less it looks like the default (Lanczos)
            // filter and costs a third of it.
            frame.filterType(Magick::TriangleFilter);
            frame.resize(cover);
            const size_t x = (frame.columns() - size_t(side)) / 2;
            const size_t y = (frame.rows() - size_t(side)) / 2;
            frame.crop(Magick::Geometry(size_t(side), size_t(side), ssize_t(x), ssize_t(y)));
            frame.repage();
            frame.strip();
            frame.magick(encoder);
            if (encoder == "JPEG")
                frame.quality(90);
        }
        // The GIF writer would reduce each frame to a palette of its own, clearing a table of
        // over a hundred megabytes every time (seconds for a long animation): one palette
        // for the whole animation is made here once instead, with the first frame's settings.
        if (encoder == "GIF") {
            frames.front().quantizeColors(256);
            frames.front().quantizeDither(false);
            Magick::quantizeImages(frames.begin(), frames.end());
        }
        Magick::Blob output;
        Magick::writeImages(frames.begin(), frames.end(), &output, true);
        if (output.length() == 0)
            throw AvatarImageError("the picture could not be encoded as " + encoder);
        return QByteArray(static_cast<const char *>(output.data()), qsizetype(output.length()));
    } catch (const Magick::Exception &error) {
        throw AvatarImageError(std::string("the picture could not be read: ") + error.what());
    }
}

QCoro::Task<QByteArray> makeAvatarImageInBackground(QByteArray contents, QString extension, int side) {
    struct Outcome {
        QByteArray bytes;
        std::string error;
    };
    // The future is named: a lambda made inside a co_await expression is destroyed twice
    // by g++ 12.
    QFuture<Outcome> work = QtConcurrent::run([contents, extension, side]() -> Outcome {
        try {
            return {makeAvatarImage(contents, extension, side), {}};
        } catch (const std::exception &error) {
            return {{}, error.what()};
        }
    });
    const Outcome outcome = co_await work;
    if (!outcome.error.empty())
        throw AvatarImageError(outcome.error);
    co_return outcome.bytes;
}

}  // namespace platform
