/*
 * Disconnects the chat user, then clears the secure store, then opens the login page. A failure in
 * either awaited step is reported and the next step still runs.
 */
#include "end_stored_sign_in.h"

#include "error_reporter.h"
#include "navigator.h"
#include "secure_store.h"

#include "chat/korvi_chat_client.h"

QCoro::Task<> endStoredSignIn(KorviChatClient *chatClient, platform::SecureStore *store,
                              platform::ErrorReporter *reporter, const std::function<Navigator *()> &navigator,
                              const QVariantMap &hint) {
    // Guards against a null client here; when there is none, the disconnect step is skipped.
    QPointer<KorviChatClient> client(chatClient);
    if (client) {
        try {
            co_await client->disconnectUser();
        } catch (...) {
            platform::reportError(reporter, std::current_exception(), hint);
        }
    }
    try {
        co_await store->removeAll();
    } catch (...) {
        platform::reportError(reporter, std::current_exception(), hint);
    }
    // The navigator function may be empty or give no navigator; then no route changes.
    if (Navigator *top = navigator ? navigator() : nullptr)
        top->replaceNamed(QStringLiteral("/login_page"));
}
