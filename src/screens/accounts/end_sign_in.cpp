#include "end_sign_in.h"

#include "error_reporter.h"
#include "navigator.h"
#include "scope.h"
#include "secure_store.h"

#include "chat/korvi_chat_client.h"

#include <QPointer>

QCoro::Task<> endSignIn(Scope *scope) {
    QPointer<Navigator> top = scope->topNavigator();
    platform::ErrorReporter *reporter = scope->reporter();
    platform::SecureStore *store = scope->secureStore();
    // Unsent drafts are the member's own: none stays on this device for the next sign-in.
    if (QPointer<KorviChatClient> chat = scope->chatClient()) {
        try {
            co_await chat->forgetDrafts();
        } catch (...) {
            platform::reportError(reporter, std::current_exception());  // ending goes on
        }
    }
    co_await store->removeAll();
    if (top)
        top->pushNamedAndRemoveUntil(QStringLiteral("/login_page"));
}
