#include "signed_in_clients.h"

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

PageRoute *openHome(Navigator &navigator, HomePageArgs args, bool replaceStack) {
    const QVariant arguments = QVariant::fromValue(args);
    PageRoute *route = replaceStack ? navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"), arguments)
                                    : navigator.pushNamed(QStringLiteral("/home"), arguments);
    if (!route) {
        retireClients(args.chatClient, args.feedClient);
        return nullptr;
    }
    for (QObject *client : {static_cast<QObject *>(args.chatClient.data()), static_cast<QObject *>(args.feedClient.data())})
        if (client)
            client->setParent(route);
    QObject::connect(route, &PageRoute::finished, route, [chat = args.chatClient, feed = args.feedClient] {
        retireClients(chat, feed);
    });
    return route;
}

PendingClients::~PendingClients() {
    retire();
}

PageRoute *PendingClients::openHome(Navigator &navigator, bool replaceStack, std::optional<bool> freshSignUp) {
    HomePageArgs args{chat, feed, freshSignUp};
    chat.clear();
    feed.clear();
    return ::openHome(navigator, std::move(args), replaceStack);
}

void PendingClients::retire() {
    retireClients(chat, feed);
    chat.clear();
    feed.clear();
}
