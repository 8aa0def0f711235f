#pragma once
// A stack of pages addressed by route name. The stack lives here, so every operation can
// run (and be tested) without a window; NavigatorView.qml mirrors it in a StackView.
// Observers hear of every push, pop, replacement and removal.

#include "page_route.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <vector>

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(PageRoute *route, PageRoute *previous) { Q_UNUSED(route) Q_UNUSED(previous) }
    virtual void didPop(PageRoute *route, PageRoute *previous) { Q_UNUSED(route) Q_UNUSED(previous) }
    virtual void didReplace(PageRoute *newRoute, PageRoute *oldRoute) { Q_UNUSED(newRoute) Q_UNUSED(oldRoute) }
    virtual void didRemove(PageRoute *route, PageRoute *previous) { Q_UNUSED(route) Q_UNUSED(previous) }
};

class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell and the home page")
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(PageRoute *current READ current NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    Q_PROPERTY(QObject *scope READ scope CONSTANT)
public:
    // Turns route settings into a route, or none for an unknown name.
    using RouteFactory = std::function<std::unique_ptr<PageRoute>(const RouteSettings &)>;

    // `scope` holds the services that pages under this navigator use.
    Navigator(RouteFactory factory, QObject *scope = nullptr, QObject *parent = nullptr);
    ~Navigator() override;

    int depth() const { return static_cast<int>(m_stack.size()); }
    PageRoute *current() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    Q_INVOKABLE PageRoute *routeAt(int index) const {
        return index >= 0 && index < depth() ? m_stack[static_cast<size_t>(index)].get() : nullptr;
    }
    QStringList routeNames() const;
    bool canPop() const { return m_stack.size() > 1; }
    QObject *scope() const { return m_scope; }

    // Each returns the new route, or none when the name gives no route (then nothing changes).
    Q_INVOKABLE PageRoute *pushNamed(const QString &name, const QVariant &arguments = {});
    // Pushes a page that the route table does not name: a screen opened from within
    // another one (a conversation's thread) that takes part in the stack like any other.
    PageRoute *push(std::unique_ptr<PageRoute> route);
    // The same for a page given by its file: a screen shown inside the scope of the page
    // below it (a gallery inside a channel). `name` tells observers what it is.
    Q_INVOKABLE PageRoute *pushPage(const QString &name, const QUrl &page, const QVariant &arguments = {},
                                    const QVariantMap &properties = {});
    Q_INVOKABLE PageRoute *replaceNamed(const QString &name, const QVariant &arguments = {});
    // Pushes, then removes the routes below it down to the first named `untilName`
    // (all of them when `untilName` is empty).
    Q_INVOKABLE PageRoute *pushNamedAndRemoveUntil(const QString &name, const QVariant &arguments = {},
                                                   const QString &untilName = {});
    // Pops the top route unless it is the last one; false when nothing was popped.
    Q_INVOKABLE bool pop(const QVariant &result = {});
    // Pops until the top route is named `name` (or only one route is left).
    Q_INVOKABLE void popUntil(const QString &name);

    // Pushes and waits until that route leaves the stack; gives the result it was popped with.
    QCoro::Task<QVariant> pushNamedForResult(QString name, QVariant arguments = {});

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

signals:
    // For the view: the stack changed in one of these ways.
    void pushed(PageRoute *route);
    void popped(PageRoute *route);
    void replaced(PageRoute *newRoute, PageRoute *oldRoute);
    void rebuilt();  // several routes changed at once; redraw from the stack
    void stackChanged();
    void routeNotFound(const QString &name);

private:
    std::unique_ptr<PageRoute> make(const QString &name, const QVariant &arguments);
    void adopt(PageRoute *route);
    void finish(std::unique_ptr<PageRoute> route, const QVariant &result);

    RouteFactory m_factory;
    QPointer<QObject> m_scope;
    std::vector<std::unique_ptr<PageRoute>> m_stack;
    // Routes that left the stack stay alive until the view has let go of them.
    std::vector<std::unique_ptr<PageRoute>> m_leaving;
    std::vector<NavigatorObserver *> m_observers;
};
