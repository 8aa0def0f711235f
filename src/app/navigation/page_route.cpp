#include "page_route.h"

#include "navigator.h"

PageRoute::PageRoute(RouteSettings settings, QUrl page, QVariantMap properties)
    : m_settings(std::move(settings)), m_page(std::move(page)), m_properties(std::move(properties)) {}

QObject *PageRoute::scope() const {
    return m_navigator ? m_navigator->scope() : nullptr;
}
