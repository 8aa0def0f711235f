/*
 * Keeps the page stack as owned PageRoutes and changes it only through these methods, which update
 * m_stack before emitting the view's signals and telling observers. Named routes come from the
 * RouteFactory via make, which logs and signals an unknown name. Every route put on the stack is
 * adopted, so it knows its navigator and stays C++-owned. A route that leaves goes through finish,
 * which emits its finished signal once and keeps it alive for another second in m_leaving, so the
 * view's transition can still use it.
 */
#include "navigator.h"
#include "signal_awaiter.h"


#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTimer>

Q_LOGGING_CATEGORY(lcNavigator, "korvi.navigator")

Navigator::Navigator(RouteFactory factory, QObject *scope, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_scope(scope) {}

Navigator::~Navigator() = default;

QStringList Navigator::routeNames() const {
    QStringList names;
    for (const auto &route : m_stack)
        names << route->name();
    return names;
}

std::unique_ptr<PageRoute> Navigator::make(const QString &name, const QVariant &arguments) {
    // Without a factory no name resolves, so every named push fails the same way an unknown name
    // does.
    std::unique_ptr<PageRoute> route = m_factory ? m_factory({name, arguments}) : nullptr;
    if (!route) {
        qCWarning(lcNavigator) << "no route for" << name;
        emit routeNotFound(name);
        return nullptr;
    }
    adopt(route.get());
    return route;
}

void Navigator::adopt(PageRoute *route) {
    // Gives PageRoute::navigator() and PageRoute::scope() their answer.
    route->m_navigator = this;
    // The navigator owns its routes; views that get one from routeAt() must not take it.
    QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);
}

void Navigator::finish(std::unique_ptr<PageRoute> route, const QVariant &result) {
    PageRoute *raw = route.get();
    // Moved into m_leaving before the signal, so slots reacting to finished still find the route
    // alive.
    m_leaving.push_back(std::move(route));
    // Keeps finished to a single emission even if the same route is finished twice.
    if (!raw->m_finished) {
        raw->m_finished = true;
        emit raw->finished(result);
    }
    // Let the view finish its transition before the route object goes.
    QTimer::singleShot(1000, this, [this, raw] {
        // Only this route is erased; the timer is tied to the navigator, so if the navigator goes
        // first the lambda never runs.
        std::erase_if(m_leaving, [raw](const auto &r) { return r.get() == raw; });
    });
}

PageRoute *Navigator::pushNamed(const QString &name, const QVariant &arguments) {
    return push(make(name, arguments));
}

PageRoute *Navigator::pushPage(const QString &name, const QUrl &page, const QVariant &arguments,
                               const QVariantMap &properties) {
    return push(std::make_unique<PageRoute>(RouteSettings{name, arguments}, page, properties));
}

PageRoute *Navigator::push(std::unique_ptr<PageRoute> route) {
    // A null route is a no-op, so pushNamed needs no separate check after a failed make.
    if (!route)
        return nullptr;
    adopt(route.get());
    // Read before the push so observers learn which page was covered (null for the first route).
    PageRoute *previous = current();
    PageRoute *raw = route.get();
    m_stack.push_back(std::move(route));
    emit pushed(raw);
    emit stackChanged();
    for (auto *observer : m_observers)
        observer->didPush(raw, previous);
    return raw;
}

PageRoute *Navigator::replaceNamed(const QString &name, const QVariant &arguments) {
    // With nothing to replace, a replacement is simply a push.
    if (m_stack.empty())
        return pushNamed(name, arguments);
    auto route = make(name, arguments);
    if (!route)
        return nullptr;
    PageRoute *raw = route.get();
    // The new route takes the old one's slot, so depth is unchanged; the old route is finished
    // only after the signals and observers have seen both.
    std::unique_ptr<PageRoute> old = std::move(m_stack.back());
    m_stack.back() = std::move(route);
    PageRoute *oldRaw = old.get();
    emit replaced(raw, oldRaw);
    emit stackChanged();
    for (auto *observer : m_observers)
        observer->didReplace(raw, oldRaw);
    finish(std::move(old), {});
    return raw;
}

PageRoute *Navigator::pushNamedAndRemoveUntil(const QString &name, const QVariant &arguments,
                                              const QString &untilName) {
    auto route = make(name, arguments);
    if (!route)
        return nullptr;
    PageRoute *raw = route.get();
    PageRoute *previous = current();
    m_stack.push_back(std::move(route));
    // Observers hear of the push before the removals; the view gets no pushed signal, only rebuilt
    // once the removals are done.
    for (auto *observer : m_observers)
        observer->didPush(raw, previous);
    // Remove the routes under the new one, from the nearest downwards.
    while (m_stack.size() > 1) {
        // The slot just under the new route, which moves down as routes are erased. E.g. stack
        // A,B,C, push D until "A": C goes, then B, then A matches, leaving A,D; with an empty
        // untilName only D remains.
        const size_t below = m_stack.size() - 2;
        if (!untilName.isEmpty() && m_stack[below]->name() == untilName)
            break;
        std::unique_ptr<PageRoute> removed = std::move(m_stack[below]);
        m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(below));
        // The route now just below the removed one's place, or null when the bottom route was
        // removed.
        PageRoute *under = below > 0 ? m_stack[below - 1].get() : nullptr;
        for (auto *observer : m_observers)
            observer->didRemove(removed.get(), under);
        finish(std::move(removed), {});
    }
    emit rebuilt();
    emit stackChanged();
    return raw;
}

bool Navigator::pop(const QVariant &result) {
    if (!canPop())
        return false;
    std::unique_ptr<PageRoute> top = std::move(m_stack.back());
    m_stack.pop_back();
    PageRoute *raw = top.get();
    emit popped(raw);
    emit stackChanged();
    for (auto *observer : m_observers)
        observer->didPop(raw, current());
    finish(std::move(top), result);
    return true;
}

void Navigator::popUntil(const QString &name) {
    // If no route has that name, this pops down to the bottom route and stops.
    while (canPop() && current()->name() != name)
        pop();
}

QCoro::Task<QVariant> Navigator::pushNamedForResult(QString name, QVariant arguments) {
    PageRoute *route = pushNamed(name, arguments);
    // Unknown name: resolves at once with an invalid result.
    if (!route)
        co_return QVariant();
    // Shared with the slot, which lives on the route and copies the value out when finished fires;
    // the coroutine reads it after resuming.
    auto result = std::make_shared<QVariant>();
    connect(route, &PageRoute::finished, route, [result](const QVariant &value) { *result = value; });
    co_await platform::nextSignal(route, &PageRoute::finished);
    co_return *result;
}

void Navigator::addObserver(NavigatorObserver *observer) {
    // Adding the same observer twice has no effect; observers are not owned, so each must be
    // removed before it is destroyed.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer) {
    std::erase(m_observers, observer);
}
