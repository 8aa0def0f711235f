#pragma once
// A demo account signed in the way the program finds it at start: the program's
// settings pointed at a devserver, and the sign-in in a secure store as the login leaves it.

#include "app_config.h"

#include <QString>

class DevServerFixture;
namespace platform {
class SecureStore;
}

// The program's settings for this devserver (account, chat, feed and ad addresses).
AppConfig configFor(const DevServerFixture &server);

// Signs `username` in on the devserver and keeps the sign-in in `store`; false when the
// account server refuses.
bool storeSignIn(DevServerFixture &server, platform::SecureStore &store, const QString &username);
