#include "my_app_state.h"

#include "app_routes.h"
#include "error_reporter.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"

#include <QDebug>

MyAppState::MyAppState(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_tasks(new TaskTracker(this)),
      m_navigator(std::make_unique<Navigator>(&AppRoutes::generateRoute, this)) {}

MyAppState::~MyAppState() = default;

void MyAppState::start() {
    m_startTime.start();
    QPointer<MyAppState> self(this);
    platform::runDetached([](QPointer<MyAppState> self) -> QCoro::Task<> {
        co_await self->m_tasks->track(kInitConnection, self->initConnection());
        if (!self)
            co_return;
        self->m_connectionDone = true;
        qInfo().noquote() << "start time:" << self->m_startTime.elapsed();
        qInfo().noquote() << "currentuser";
        qInfo().noquote() << "null";
        self->buildAppIfReady();
    }(self));
    platform::runDetached([](QPointer<MyAppState> self) -> QCoro::Task<> {
        platform::Preferences *preferences =
            co_await self->m_tasks->track(kLoadingPreferences, self->m_services.loadPreferences());
        if (!self)
            co_return;
        self->m_preferences = preferences;
        self->buildAppIfReady();
    }(self));
}

QCoro::Task<> MyAppState::initConnection() {
    co_return;
}

void MyAppState::buildAppIfReady() {
    emit stateChanged();
    if (m_appBuilt || !appVisible())
        return;
    m_appBuilt = true;
    m_navigator->pushNamed(initialRoute());
    emit stateChanged();
}

bool MyAppState::appVisible() const {
    return m_connectionDone && m_preferences;
}

bool MyAppState::loadingVisible() const {
    return !appVisible();
}

QString MyAppState::currentUserId() const {
    return {};
}

QString MyAppState::initialRoute() const {
    return QStringLiteral("/login_page");
}
