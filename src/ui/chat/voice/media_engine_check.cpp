/*
 * Checks on Linux whether GStreamer can build the elements an audio player needs. It loads the
 * library at run time and resolves three functions by name, so the program is not linked against
 * it. The answer is computed once and kept; on other systems it is always empty.
 */
#include "media_engine_check.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcMediaEngine, "korvi.voice.engine")

namespace {

// Elements Qt's GStreamer player and audio output are built from.
const char *const kRequiredElements[] = {"queue", "uridecodebin", "audioconvert", "audioresample", "volume"};

QString checkGStreamer() {
    // With version 0, QLibrary looks for the file with major version suffix 0 on Unix.
    QLibrary gstreamer(QStringLiteral("gstreamer-1.0"), 0);
    // Without GStreamer, Qt's player reports itself unavailable on its own.
    if (!gstreamer.load())
        return {};
    using InitCheck = int (*)(int *, char ***, void **);
    using FactoryFind = void *(*)(const char *);
    using Unref = void (*)(void *);
    const auto initCheck = reinterpret_cast<InitCheck>(gstreamer.resolve("gst_init_check"));
    const auto factoryFind = reinterpret_cast<FactoryFind>(gstreamer.resolve("gst_element_factory_find"));
    const auto unref = reinterpret_cast<Unref>(gstreamer.resolve("gst_object_unref"));
    // A missing symbol or a failed gst_init_check both count as the engine not starting.
    if (!initCheck || !factoryFind || !unref || !initCheck(nullptr, nullptr, nullptr))
        return QStringLiteral("The media engine (GStreamer) could not start.");
    QStringList missing;
    for (const char *name : kRequiredElements) {
        // Each factory found holds a reference, which is released at once; only the names not
        // found are collected.
        if (void *factory = factoryFind(name))
            unref(factory);
        else
            missing << QLatin1String(name);
    }
    if (missing.isEmpty())
        return {};
    qCWarning(lcMediaEngine) << "GStreamer elements missing:" << missing.join(QStringLiteral(", "))
                             << "(install the GStreamer base plugins)";
    return QStringLiteral("Voice messages cannot be played: the GStreamer base plugins are not installed.");
}

}  // namespace

QString mediaEngineProblem() {
#if defined(Q_OS_LINUX)
    // A function-local static runs the check only on the first call and is initialised once even
    // across threads.
    static const QString problem = checkGStreamer();
    return problem;
#else
    return {};
#endif
}
