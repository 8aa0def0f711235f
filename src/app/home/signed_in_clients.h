#pragma once
// The signed-in member's chat and feed clients have one owner: the "/home" route that
// shows them. When that route leaves its navigator (sign-out, or a stored sign-in that
// ended), they are disconnected, disposed and deleted in the background. Clients that
// never reach a home page (a failed or abandoned login) are retired the same way.

#include "home_page_args.h"

#include <QPointer>

class Navigator;
class PageRoute;
namespace platform {
class ErrorReporter;
class SecureStore;
}

// Where a sign-in is kept and its failures go: what ends it when the chat service asks
// for a new sign-in (a token that expired and could not be renewed).
struct SignInKeeping {
    platform::SecureStore *store = nullptr;
    platform::ErrorReporter *reporter = nullptr;
};

// Disconnects and disposes the chat client, then deletes both clients. Runs in the
// background; either may be null.
void retireClients(KorviChatClient *chat, KorviFeedClient *feed);

// Opens "/home" with `args` on `navigator`, above the whole stack or in its place
// (`replaceStack`), and hands the clients to that route. When the chat service asks for a
// new sign-in, the stored sign-in in `keeping` ends and the login page is shown.
PageRoute *openHome(Navigator &navigator, HomePageArgs args, bool replaceStack, SignInKeeping keeping);

// Clients made for a sign-in that has not reached the home page yet: retired when this
// goes away unless they were handed on with openHome.
class PendingClients {
public:
    PendingClients() = default;
    PendingClients(const PendingClients &) = delete;
    PendingClients &operator=(const PendingClients &) = delete;
    ~PendingClients();

    QPointer<KorviChatClient> chat;
    QPointer<KorviFeedClient> feed;

    // Opens the home page with these clients; afterwards this holds none.
    PageRoute *openHome(Navigator &navigator, bool replaceStack, std::optional<bool> freshSignUp,
                        SignInKeeping keeping);
    // Retires the clients now.
    void retire();
};
