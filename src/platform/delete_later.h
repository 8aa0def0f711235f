#pragma once
// For std::unique_ptr of Qt objects that may still be emitting when their last owner lets
// go (a network reply just finished): they are deleted from the event loop instead.

#include <QObject>

namespace platform {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

}  // namespace platform
