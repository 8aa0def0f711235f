/*
 * Builds a signed-in member's home when its route is set: reads the route's HomePageArgs, creates
 * a Scope carrying the chat and feed clients, starts a keep-alive that follows the application
 * state, and opens an inner navigator on the channel list. back() tries the top page's handlers,
 * the inner navigator and then the outer one, in that order.
 */
#include "home_page_state.h"

#include "app_routes.h"
#include "home_page_args.h"
#include "navigator.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/background_keep_alive.h"
#include "feed/korvi_feed_client.h"

#include <QGuiApplication>

namespace {
constexpr std::chrono::seconds kBackgroundKeepAlive{60};
}

HomePageState::HomePageState(QObject *parent) : QObject(parent) {}

HomePageState::~HomePageState() = default;

void HomePageState::setRoute(PageRoute *route) {
    // A null or repeated route is ignored, so the scope and navigator are built once for each
    // route.
    if (m_route == route || !route)
        return;
    m_route = route;
    const auto args = route->arguments().value<HomePageArgs>();
    Scope::Services services;
    services.chatClient = args.chatClient;
    services.feedClient = args.feedClient;
    services.freshSignUp = args.freshSignUp.value_or(false);
    // The route's scope is passed as the outer scope when it is a Scope; otherwise null is passed.
    m_scope = new Scope(services, qobject_cast<Scope *>(route->scope()), this);
    // The earlier keep-alive is removed first, so at most one follows the application state.
    delete m_keepAlive;
    m_keepAlive = nullptr;
    if (args.chatClient) {
        m_keepAlive = new chatkit::BackgroundKeepAlive(args.chatClient, kBackgroundKeepAlive, this);
        // qGuiApp is null when no QGuiApplication runs; the keep-alive is then created but not
        // connected to application state.
        if (qGuiApp)
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_keepAlive,
                    &chatkit::BackgroundKeepAlive::setApplicationState);
    }
    // Page names are resolved through AppRoutes::generateRoute within the new scope.
    m_navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, m_scope);
    m_navigator->pushNamed(QStringLiteral("/channel_list_page"));
    emit routeChanged();
}

bool HomePageState::back() {
    if (m_navigator && m_navigator->current() && m_navigator->current()->handleBack())
        return true;
    if (m_navigator && m_navigator->pop())
        return true;
    // The outer navigator is asked only when the inner one had no page to pop.
    return m_route && m_route->navigator() && m_route->navigator()->pop();
}
