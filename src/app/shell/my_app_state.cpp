#include "my_app_state.h"
#include "signal_awaiter.h"

#include "app_config.h"
#include "chatkit/core/error.h"
#include "app_routes.h"
#include "chat_user_from_record.h"
#include "user.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "end_stored_sign_in.h"
#include "signed_in_clients.h"
#include "navigator.h"
#include "scope.h"
#include "secure_store.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"


#include <QDebug>

MyAppState::MyAppState(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_tasks(new TaskTracker(this)),
      m_dialogs(new Dialogs(this)),
      m_splash(new SplashState(this)),
      m_scope(nullptr),
      m_feedSetup({m_services.config, m_services.texts, m_services.reporter, m_services.secureStore,
                   [this] { return m_appBuilt ? m_navigator.get() : nullptr; }, m_services.makeFeedClient}) {
    Scope::Services scopeServices;
    scopeServices.config = m_services.config;
    scopeServices.texts = m_services.texts;
    scopeServices.reporter = m_services.reporter;
    scopeServices.dialogs = m_dialogs;
    scopeServices.secureStore = m_services.secureStore;
    scopeServices.chatPersistence = m_services.chatPersistence;
    m_scope = new Scope(scopeServices, nullptr, this);
    m_splash->setReporter(m_services.reporter);
    m_navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, m_scope);
    m_scope->setTopNavigator(m_navigator.get());
    connect(m_navigator.get(), &Navigator::stackChanged, this, &MyAppState::followActiveClient);
}

MyAppState::~MyAppState() {
    // The home route owns the member's clients: the routes go first, while this object is
    // whole, and nothing they send on their way out reaches it.
    for (QObject *sender : {static_cast<QObject *>(m_initClient.data()), static_cast<QObject *>(m_activeClient.data()),
                            static_cast<QObject *>(m_navigator.get())})
        if (sender)
            sender->disconnect(this);
    m_navigator.reset();
}

void MyAppState::start() {
    m_startTime.start();
    platform::runDetached([](QPointer<MyAppState> self) -> QCoro::Task<> {
        KorviChatClient *client = co_await self->m_tasks->track(kInitConnection, [&] { return self->initConnection(); });
        if (!self)
            co_return;
        self->m_initClient = client;
        self->m_connectionDone = true;
        // A stored sign-in that ends before the application is built (the user gone) lets
        // it be built at the login page.
        connect(client, &chatkit::ChatClient::currentUserChanged, self, &MyAppState::buildAppIfReady);
        qInfo().noquote() << "start time:" << self->m_startTime.elapsed();
        qInfo().noquote() << "currentuser";
        const auto &user = client->currentUser();
        qInfo().noquote() << (user ? QString::fromStdString(user->extraData.json().dump()) : QStringLiteral("null"));
        self->followActiveClient();
        self->buildAppIfReady();
    }(this));
    platform::runDetached([](QPointer<MyAppState> self) -> QCoro::Task<> {
        platform::Preferences *preferences =
            co_await self->m_tasks->track(kLoadingPreferences, self->m_services.loadPreferences);
        if (!self)
            co_return;
        self->m_preferences = preferences;
        self->m_splash->readStoredConfig(preferences);
        self->m_scope->setPreferences(preferences);
        self->buildAppIfReady();
    }(this));
}

QCoro::Task<KorviChatClient *> MyAppState::initConnection() {
    QPointer<MyAppState> self(this);
    platform::SecureStore *store = m_services.secureStore;
    const std::optional<QString> apiKey = co_await store->read(QStringLiteral("STREAM_API_KEY"));
    const std::optional<QString> userId = co_await store->read(QStringLiteral("STREAM_USER_ID"));
    const std::optional<QString> token = co_await store->read(QStringLiteral("STREAM_TOKEN"));
    const std::optional<QString> record = co_await store->read(QStringLiteral("user"));
    if (!self)
        co_return nullptr;
    KorviChatClient *client = m_services.makeChatClient(apiKey.value_or(m_services.config->streamApiKey));
    client->setParent(this);
    // As after a login: without the offline store, messages still waiting to be sent when
    // the program ends would be lost, and nothing could be shown before the service answers.
    client->setPersistenceClient(m_services.chatPersistence);

    // The feed set-up runs beside the rest of start-up; nobody waits for it here.
    platform::runDetached(m_tasks->track(kInitFeed, [this, client, self] {
        return m_feedSetup.run(client, [self](KorviFeedClient *feed) {
            if (!self)
                return;
            feed->setParent(self);
            self->m_feedClient = feed;
            self->buildAppIfReady();
        });
    }));

    if (userId && token) {
        // The stored record names the member until the chat service answers.
        chatkit::User user;
        if (record) {
            try {
                user = chatUserFromRecord(account::User::fromJsonString(*record));
            } catch (const std::exception &e) {
                qWarning().noquote() << "the stored account record is unreadable:" << e.what();
            }
        }
        if (user.id != *userId)
            user = chatkit::User{};
        user.id = *userId;
        platform::runDetached(connectStoredUser(client, std::move(user), *token));
        // The kit sets the current user as soon as the connect call starts.
        while (client && !client->currentUser())
            co_await platform::nextSignal(client, &chatkit::ChatClient::currentUserChanged);
    }
    co_return client;
}

QCoro::Task<> MyAppState::connectStoredUser(QPointer<KorviChatClient> client, chatkit::User user, QString token) {
    QPointer<MyAppState> self(this);
    std::exception_ptr failure;
    bool signInEnded = false;
    try {
        co_await client->connectUser(user, token);
    } catch (const chatkit::ChatError &error) {
        failure = std::current_exception();
        // 16: the user is gone; 40: the token expired and no fresh one could be had.
        signInEnded = error.isWebSocketFailure() && (error.code() == 16 || error.code() == 40);
    } catch (...) {
        failure = std::current_exception();
    }
    // A shell closed meanwhile (the program quitting) has nobody left to tell.
    if (!failure || !self)
        co_return;
    // The original failure is reported first: ending the sign-in may fail on its own.
    platform::reportError(m_services.reporter, failure);
    // The stored sign-in no longer works on the chat service: end it. Once the home page
    // holds the client, its sign-in-required handler (openHome) does that instead.
    if (signInEnded && !m_appBuilt) {
        const std::function<Navigator *()> navigator = [self]() -> Navigator * {
            return self && self->m_appBuilt ? self->m_navigator.get() : nullptr;
        };
        const QVariantMap noHint;
        co_await endStoredSignIn(client.data(), m_services.secureStore, m_services.reporter, navigator, noHint);
    }
}

void MyAppState::setStoreNotice(const QString &notice) {
    if (m_services.storeNotice == notice)
        return;
    m_services.storeNotice = notice;
    emit storeNoticeChanged();
}

bool MyAppState::chatUserSet() const {
    return m_initClient && m_initClient->currentUser().has_value();
}

bool MyAppState::appVisible() const {
    return m_connectionDone && m_preferences && (!chatUserSet() || m_feedClient);
}

bool MyAppState::loadingVisible() const {
    return !m_connectionDone || !m_preferences || (chatUserSet() && !m_feedClient);
}

void MyAppState::buildAppIfReady() {
    emit stateChanged();
    if (m_appBuilt || !appVisible())
        return;
    m_appBuilt = true;
    QString route;
    if (chatUserSet()) {
        route = QStringLiteral("/home");
        openHome(*m_navigator, HomePageArgs{m_initClient, m_feedClient, std::nullopt}, false,
                 SignInKeeping{m_services.secureStore, m_services.reporter});
    } else {
        route = QStringLiteral("/login_page");
        m_navigator->pushNamed(route);
    }
    emit stateChanged();
    emit appBuilt(route);
}

void MyAppState::followActiveClient() {
    KorviChatClient *active = m_initClient;
    if (PageRoute *top = m_navigator->current(); top && top->name() == QLatin1String("/home"))
        if (auto *home = top->arguments().value<HomePageArgs>().chatClient.data())
            active = home;
    if (active == m_activeClient)
        return;
    disconnect(m_activeClientConnection);
    m_activeClient = active;
    if (active)
        m_activeClientConnection = connect(active, &chatkit::ChatClient::currentUserChanged, this,
                                           &MyAppState::currentUserChanged);
    emit currentUserChanged();
}

QString MyAppState::currentUserId() const {
    return m_activeClient ? m_activeClient->currentUserId() : QString();
}
