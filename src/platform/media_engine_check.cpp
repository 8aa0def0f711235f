/*
 * Checks whether GStreamer can supply the elements Qt's player needs, once per use for each run,
 * by loading the library at run time and asking its element registry. checkGStreamer gives an
 * empty text when GStreamer is absent or complete, a start-up failure text, or a message for the
 * member after logging the missing elements. mediaEngineProblem caches that result on Linux and
 * reports nothing on other platforms.
 */
#include "media_engine_check.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcMediaEngine, "korvi.media.engine")

namespace platform {

namespace {

// Elements Qt's GStreamer player builds its pipelines from, per use.
QStringList requiredElements(MediaUse use) {
    if (use == MediaUse::AudioPlayback)
        return {QStringLiteral("queue"), QStringLiteral("uridecodebin"), QStringLiteral("audioconvert"),
                QStringLiteral("audioresample"), QStringLiteral("volume")};
    return {QStringLiteral("queue"), QStringLiteral("uridecodebin"), QStringLiteral("videoconvert"),
            QStringLiteral("videoscale")};
}

QString problemText(MediaUse use) {
    return use == MediaUse::AudioPlayback
               ? QStringLiteral("Voice messages cannot be played: the GStreamer base plugins are not installed.")
               : QStringLiteral("Videos cannot be shown: the GStreamer base plugins are not installed.");
}

// Null when GStreamer is not installed at all (Qt's player then reports itself
// unavailable on its own); otherwise the elements it lacks, or "could not start".
QString checkGStreamer(MediaUse use) {
    // The version 0 makes QLibrary look for the .so.0 file of the library.
    QLibrary gstreamer(QStringLiteral("gstreamer-1.0"), 0);
    if (!gstreamer.load())
        return {};
    using InitCheck = int (*)(int *, char ***, void **);
    using FactoryFind = void *(*)(const char *);
    using Unref = void (*)(void *);
    // Functions are resolved by name, so the program has no link-time dependency on GStreamer.
    const auto initCheck = reinterpret_cast<InitCheck>(gstreamer.resolve("gst_init_check"));
    const auto factoryFind = reinterpret_cast<FactoryFind>(gstreamer.resolve("gst_element_factory_find"));
    const auto unref = reinterpret_cast<Unref>(gstreamer.resolve("gst_object_unref"));
    // gst_init_check accepts null argument pointers; a false return, like any missing symbol,
    // means GStreamer cannot start.
    if (!initCheck || !factoryFind || !unref || !initCheck(nullptr, nullptr, nullptr))
        return QStringLiteral("The media engine (GStreamer) could not start.");
    QStringList missing;
    for (const QString &name : requiredElements(use)) {
        // A found factory comes back holding a reference, which is released at once; only whether
        // it exists matters here.
        if (void *factory = factoryFind(name.toLatin1().constData()))
            unref(factory);
        else
            missing << name;
    }
    if (missing.isEmpty())
        return {};
    qCWarning(lcMediaEngine) << "GStreamer elements missing:" << missing.join(QStringLiteral(", "))
                             << "(install the GStreamer base plugins)";
    return problemText(use);
}

}  // namespace

QString mediaEngineProblem(MediaUse use) {
#if defined(Q_OS_LINUX)
    if (use == MediaUse::AudioPlayback) {
        // Function-local statics run the check on the first call only, and C++11 makes their
        // initialisation thread-safe.
        static const QString audio = checkGStreamer(MediaUse::AudioPlayback);
        return audio;
    }
    static const QString video = checkGStreamer(MediaUse::VideoFrames);
    return video;
#else
    Q_UNUSED(use)
    return {};
#endif
}

}  // namespace platform
