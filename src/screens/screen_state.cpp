/*
 * Holds a screen's route and scope and calls attached() at most once, the first time either setter
 * leaves a scope reachable, directly or through the route.
 */
#include "screen_state.h"

void ScreenState::setRoute(PageRoute *route) {
    if (m_route == route)
        return;
    m_route = route;
    emit routeChanged();
    attachOnce();
}

Scope *ScreenState::scope() const {
    if (m_scope)
        return m_scope;
    return m_route ? qobject_cast<Scope *>(m_route->scope()) : nullptr;
}

void ScreenState::setScope(Scope *scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    // The scope property shares the route's notify signal.
    emit routeChanged();
    attachOnce();
}

void ScreenState::attachOnce() {
    if (m_attached || !scope())
        return;
    m_attached = true;
    attached();
}
