/*
 * Hands a signed-in session's chat and feed clients to the "/home" route, and tears them down in
 * the background once that route finishes or cannot be opened. openHome makes the route the
 * clients' parent and retires them on its finished signal. Given a store, it also ends the stored
 * sign-in when the chat client emits signInRequired. PendingClients holds clients until openHome
 * passes them on, or until retire() or its destructor drops them.
 */
#include "signed_in_clients.h"

#include "end_stored_sign_in.h"
#include "error_reporter.h"
#include "navigator.h"

#include <QCoroTask>

void retireClients(KorviChatClient *chat, KorviFeedClient *feed) {
    // Out of any object tree, so that nothing deletes them while the chat client closes.
    if (chat)
        chat->setParent(nullptr);
    if (feed) {
        feed->setParent(nullptr);
        feed->deleteLater();
    }
    if (!chat)
        return;
    // Errors from disconnectUser are held and rethrown only after dispose and deleteLater, so a
    // failed disconnect still frees the client. Each later step is skipped if the QPointer shows
    // the client was already deleted.
    platform::runDetached([](QPointer<KorviChatClient> client) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await client->disconnectUser();
        } catch (...) {
            failure = std::current_exception();  // the client still goes
        }
        if (client)
            co_await client->dispose();
        if (client)
            client->deleteLater();
        if (failure)
            std::rethrow_exception(failure);
    }(chat));
}

namespace {

QCoro::Task<> endExpiredSignIn(QPointer<KorviChatClient> client, SignInKeeping keeping, QPointer<Navigator> navigator) {
    const std::function<Navigator *()> top = [navigator] { return navigator.data(); };
    const QVariantMap hint{{QStringLiteral("page"), QStringLiteral("signInRequired")}};
    co_await endStoredSignIn(client.data(), keeping.store, keeping.reporter, top, hint);
}

}  // namespace

PageRoute *openHome(Navigator &navigator, HomePageArgs args, bool replaceStack, SignInKeeping keeping) {
    const QVariant arguments = QVariant::fromValue(args);
    PageRoute *route = replaceStack ? navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"), arguments)
                                    : navigator.pushNamed(QStringLiteral("/home"), arguments);
    // With no route the clients would have no owner, so they are retired at once.
    if (!route) {
        retireClients(args.chatClient, args.feedClient);
        return nullptr;
    }
    for (QObject *client : {static_cast<QObject *>(args.chatClient.data()), static_cast<QObject *>(args.feedClient.data())})
        if (client)
            client->setParent(route);
    // The route is also the receiver, so this connection ends when the route does.
    QObject::connect(route, &PageRoute::finished, route, [chat = args.chatClient, feed = args.feedClient] {
        retireClients(chat, feed);
    });
    // Without a store there is no stored sign-in to end, so signInRequired gets no handler here.
    if (args.chatClient && keeping.store) {
        QObject::connect(args.chatClient, &chatkit::ChatClient::signInRequired, route,
                         [chat = args.chatClient, keeping, nav = QPointer<Navigator>(&navigator)] {
                             platform::runDetached(endExpiredSignIn(chat, keeping, nav));
                         });
    }
    return route;
}

PendingClients::~PendingClients() {
    retire();
}

PageRoute *PendingClients::openHome(Navigator &navigator, bool replaceStack, std::optional<bool> freshSignUp,
                                    SignInKeeping keeping) {
    HomePageArgs args{chat, feed, freshSignUp};
    // Cleared before the call, so this object holds nothing whether or not a route opens.
    // ::openHome retires the clients itself when it fails, so the destructor has nothing left to
    // retire.
    chat.clear();
    feed.clear();
    return ::openHome(navigator, std::move(args), replaceStack, keeping);
}

void PendingClients::retire() {
    retireClients(chat, feed);
    chat.clear();
    feed.clear();
}
