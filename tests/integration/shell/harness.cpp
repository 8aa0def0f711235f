#include "harness.h"

#include "devserver_sign_in.h"

#include "app_localizations.h"
#include "app_routes.h"
#include "home_page_args.h"
#include "navigator.h"
#include "scope.h"
#include "user.h"
#include "user_center_state.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"

#include <QCoroSignal>
#include <QCoroTask>

Harness::Harness()
    : preferences(std::make_unique<platform::Preferences>(
          std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat))) {}

Harness::~Harness() = default;

bool Harness::start(QString *error) {
    if (!server.start(error))
        return false;
    config = devServerConfig(server);
    config.sentryDsn = server.sentryDsn();
    reporter = std::make_unique<platform::ErrorReporter>(platform::ReporterOptions{
        server.sentryDsn(), 1.0, 1.0, QStringLiteral("korvi@test"), QStringLiteral("test"),
        QDir(m_dir.filePath(QStringLiteral("reports")))});
    return true;
}

void Harness::storeSignIn(const QString &username, const std::function<void(nlohmann::ordered_json &)> &edit) {
    ::storeSignIn(server, store, username, edit);
}

nlohmann::ordered_json Harness::errorEvents() {
    return server.get(QStringLiteral("/_test/errors")).json()["events"];
}

int Harness::requestCount(const QString &method, const QString &path) {
    int count = 0;
    for (const auto &request : server.loggedRequests(path))
        count += request["method"] == method.toStdString() ? 1 : 0;
    return count;
}

int Harness::chatConnections(const QString &userId) {
    return static_cast<int>(server.get(QStringLiteral("/_test/chat/connections?user_id=") + userId).json()["connections"].size());
}

QCoro::Task<std::optional<QString>> GatedSecureStore::read(QString key) {
    if (gated)
        co_await qCoro(this, &GatedSecureStore::opened);
    co_return co_await MemorySecureStore::read(key);
}

KorviChatClient *Harness::makeChatClient(const QString &apiKey) {
    return new KorviChatClient(apiKey, config, &store, chatkit::LogLevel::Severe, std::chrono::seconds(15),
                               std::chrono::seconds(15));
}

KorviChatClient *Harness::connectedChatClient(const QString &username, QObject *parent) {
    const account::User user = account::User::fromJson(server.login(username));
    KorviChatClient *client = makeChatClient(server.apiKey());
    client->setParent(parent);
    chatkit::User chatUser;
    chatUser.id = user.streamUserId();
    QCoro::waitFor(client->connectUser(chatUser, user.chatToken.value_or(QString())));
    return client;
}

KorviFeedClient *Harness::makeFeedClient(const QString &apiKey) {
    return new KorviFeedClient(apiKey, config);
}

QString Harness::lastErrorPage() {
    const auto events = errorEvents();
    if (events.empty() || !events.back()["extra"].contains("page"))
        return {};
    return QString::fromStdString(events.back()["extra"]["page"].get<std::string>());
}

TopFrame::TopFrame(Harness &harness) : owner(std::make_unique<QObject>()) {
    dialogs = new ScriptedDialogs;
    dialogs->setParent(owner.get());
    Scope::Services services;
    services.config = &harness.config;
    services.texts = harness.texts.get();
    services.reporter = harness.reporter.get();
    services.dialogs = dialogs;
    services.secureStore = &harness.store;
    services.preferences = harness.preferences.get();
    scope = new Scope(services, nullptr, owner.get());
    navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, scope);
    scope->setTopNavigator(navigator.get());
}

TopFrame::~TopFrame() = default;

bool StartedFrame::start(QString *error) {
    h = std::make_unique<Harness>();
    if (!h->start(error))
        return false;
    frame = std::make_unique<TopFrame>(*h);
    return true;
}

void StartedFrame::stop() {
    frame.reset();
    h.reset();
}

void StartedFrame::signOut(const HomePageArgs &args) {
    Scope::Services homeServices;
    homeServices.chatClient = args.chatClient;
    homeServices.feedClient = args.feedClient;
    Scope home(homeServices, frame->scope);
    UserCenterState menu;
    menu.setScope(&home);
    QCoro::waitFor(menu.doSignOut());
}
