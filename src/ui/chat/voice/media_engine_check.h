#pragma once
// Whether the media engine under Qt Multimedia can build an audio player. On Linux that
// engine is GStreamer, and Qt 6.4 crashes when its elements are missing (a machine without
// the base plugins): the check looks for them first, without linking GStreamer.

#include <QString>

// Empty when audio can play; otherwise why not, for the member.
QString mediaEngineProblem();
