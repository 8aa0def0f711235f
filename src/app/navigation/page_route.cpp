/*
 * Holds a page's route data and the back handlers that parts of the page register; handleBack
 * offers the back action to them in the order they were added.
 */
#include "page_route.h"

#include "navigator.h"

PageRoute::PageRoute(RouteSettings settings, QUrl page, QVariantMap properties)
    : m_settings(std::move(settings)), m_page(std::move(page)), m_properties(std::move(properties)) {}

QObject *PageRoute::scope() const {
    return m_navigator ? m_navigator->scope() : nullptr;
}

void PageRoute::addBackHandler(QObject *owner, BackHandler handler) {
    m_backHandlers.append({owner, std::move(handler)});
}

bool PageRoute::handleBack() {
    // Handlers whose owner is gone are dropped first; the owner check in the loop skips owners
    // destroyed by an earlier handler.
    m_backHandlers.removeIf([](const auto &entry) { return entry.first.isNull(); });
    const auto handlers = m_backHandlers;  // a handler may add or remove others
    for (const auto &[owner, handler] : handlers)
        if (owner && handler())
            return true;
    return false;
}
