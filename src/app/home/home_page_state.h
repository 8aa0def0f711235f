#pragma once
// The frame of a signed-in member: makes the member's chat and feed clients available to
// every screen below it and holds a navigator of its own, whose first page is the main
// page. The back action goes back in the inner navigator first. The chat connection
// stays open for 60 seconds after the program goes away.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

#include "navigator.h"
#include "page_route.h"
#include "scope.h"

namespace chatkit {
class BackgroundKeepAlive;
}

class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PageRoute *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(Navigator *navigator READ navigator NOTIFY routeChanged)
    Q_PROPERTY(Scope *scope READ scope NOTIFY routeChanged)
public:
    explicit HomePageState(QObject *parent = nullptr);
    ~HomePageState() override;

    PageRoute *route() const { return m_route; }
    void setRoute(PageRoute *route);
    Navigator *navigator() const { return m_navigator.get(); }
    Scope *scope() const { return m_scope; }

    // The top page's back handlers go first (see PageRoute::addBackHandler); then back
    // one page in the inner navigator; when it had nothing to go back to, the outer
    // navigator may go back. True when any of them took it.
    Q_INVOKABLE bool back();

signals:
    void routeChanged();

private:
    QPointer<PageRoute> m_route;
    Scope *m_scope = nullptr;
    std::unique_ptr<Navigator> m_navigator;
    chatkit::BackgroundKeepAlive *m_keepAlive = nullptr;
};
