#pragma once
// Ending a stored sign-in that no longer works (the chat user is gone, or the record has
// no feed token): disconnect the chat user, clear the secure store, show the login page.

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class KorviChatClient;
class Navigator;
namespace platform {
class ErrorReporter;
class SecureStore;
}

// Every step runs even when an earlier one failed (a device that could not be removed
// must not keep the sign-in); each failure goes to `reporter` with `hint`. The login page
// replaces the current route when `navigator` gives one.
// The caller waits for it, so the function and the hint are taken by reference.
QCoro::Task<> endStoredSignIn(KorviChatClient *client, platform::SecureStore *store,
                              platform::ErrorReporter *reporter, const std::function<Navigator *()> &navigator,
                              const QVariantMap &hint);
