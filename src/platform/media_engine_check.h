#pragma once
// Whether the media engine under Qt Multimedia can build a player. On Linux that engine is
// GStreamer, and Qt 6.4 crashes when its elements are missing (a machine without the base
// plugins): the check looks for them first, without linking GStreamer.

#include <QString>

namespace platform {

enum class MediaUse {
    AudioPlayback,  // voice notes
    VideoFrames,    // first frames of videos
};

// Empty when the engine can serve `use`; otherwise why not, for the member.
QString mediaEngineProblem(MediaUse use);

}  // namespace platform
