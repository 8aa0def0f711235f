#pragma once
// Base of the screens' state classes: the route the screen was opened with, and the
// services of its navigator's scope.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "page_route.h"
#include "scope.h"

class ScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(PageRoute *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(Scope *scope READ scope WRITE setScope NOTIFY routeChanged)
public:
    using QObject::QObject;

    PageRoute *route() const { return m_route; }
    void setRoute(PageRoute *route);
    // The scope: set directly, or taken from the route.
    Scope *scope() const;
    void setScope(Scope *scope);

signals:
    void routeChanged();

protected:
    // Called once the route or scope is known.
    virtual void attached() {}

private:
    QPointer<PageRoute> m_route;
    QPointer<Scope> m_scope;
    bool m_attached = false;
    void attachOnce();
};
