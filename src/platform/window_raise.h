#pragma once
// Brings the program's window to the front: shown again if minimised, raised and given the
// focus. Under Wayland the compositor lets a window take the focus only with the token a
// notification server or launcher handed over with the click (may be empty).

#include <QString>

namespace platform {

void raiseProgramWindow(const QString &activationToken = {});

}  // namespace platform
