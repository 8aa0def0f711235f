/*
 * Drives the login form. doLogin runs one at a time through m_busy, in three stages: the account
 * server's login, storing the returned record, and connecting chat and feed. Each stage's failure
 * shows its own text through fail. After each await the page may be gone, and a QPointer check
 * turns that into a silent return. A success opens home with the new clients.
 */
#include "login_page_state.h"

#include "app_config.h"
#include "app_localizations.h"
#include "auth_service.h"
#include "chat_sign_in.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "feed_setup.h"
#include "signed_in_clients.h"
#include "navigator.h"
#include "secure_store.h"
#include "user_response.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"

#include <QPointer>

namespace {
// Attached to each error this page reports.
const QVariantMap kHint{{QStringLiteral("page"), QStringLiteral("login")}};
}

void LoginPageState::setUsername(const QString &text) {
    if (m_username != text) {
        m_username = text;
        emit changed();
    }
}

void LoginPageState::setPassword(const QString &text) {
    if (m_password == text)
        return;
    m_password = text;
    // Editing the password clears the error line; editing the username does not.
    m_errorText.clear();
    emit changed();
}

// Joined at compile time, so version 1.2 with build 34 reads "1.2 (34)".
QString LoginPageState::versionText() const {
    return QStringLiteral(KORVI_VERSION " (" KORVI_BUILD_NUMBER ")");
}

void LoginPageState::toggleShowPassword() {
    m_showPassword = !m_showPassword;
    emit changed();
}

void LoginPageState::forgetPassword() {
    if (route())
        route()->navigator()->pushNamed(QStringLiteral("/forget_password"));
}

void LoginPageState::signUp() {
    if (route())
        route()->navigator()->pushNamed(QStringLiteral("/signup_page"));
}

void LoginPageState::login() {
    platform::runDetached(doLogin());
}

// Only the password is checked; an empty username goes to the server.
bool LoginPageState::validate() {
    if (m_password.isEmpty()) {
        m_errorText = scope()->texts().userTokenError().toUpper();
        emit changed();
        return false;
    }
    return true;
}

// Also undoes what doLogin set up: the progress is hidden and busy is cleared.
void LoginPageState::fail(const QString &text, std::exception_ptr error) {
    m_errorText = text.toUpper();
    platform::reportError(scope()->reporter(), error, kHint);
    if (Dialogs *dialogs = scope()->dialogs())
        dialogs->hideProgress();
    m_busy = false;
    emit changed();
}

QCoro::Task<> LoginPageState::doLogin() {
    // A second call while one runs, or one with an empty password, does nothing.
    if (m_busy || !validate())
        co_return;
    QPointer<LoginPageState> self(this);
    Scope *scope = this->scope();
    platform::SecureStore *store = scope->secureStore();
    const AppLocalizations &texts = scope->texts();
    const AppConfig &config = scope->config();
    m_busy = true;
    emit changed();
    scope->dialogs()->showProgress();

    // Steps with the account server: a failure shows the server's message or the
    // account-server text.
    account::User record;
    std::exception_ptr failure;
    try {
        account::AuthService auth(config.accountServer);
        const QString body = co_await auth.login(m_username, m_password);
        record = account::readUserResponse(body);
        // A record marked for deactivation is refused with the account-deleted text.
        if (record.deactivateAt)
            throw account::JsonFailure::withMessage(texts.accountDeleted());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Shows the server's message when failureMessage finds one, and otherwise the
        // account-server text.
        fail(account::failureMessage(failure).value_or(texts.errorConnectingAuth()), failure);
        co_return;
    }
    // Keeping the record is no step of the account server: a keyring failure that reaches
    // here (the program's store falls back to memory instead) must not blame it.
    try {
        co_await store->write(QStringLiteral("user"), record.toJsonString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(texts.somethingWentWrongErrorMessage(), failure);
        co_return;
    }

    // Steps with the chat and feed services: a failure shows their message or the chat text.
    PendingClients clients;  // retired unless they reach the home page
    try {
        const chatkit::User current = co_await connectSignedInMember(scope, clients, true);
        if (!self)
            co_return;
        clients.feed = co_await initFeedClient(current);
        // The profile refresh runs on its own, and home does not wait for it.
        if (clients.feed)
            platform::runDetached(refreshFeedProfile(clients.feed, current));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Retired before the error is shown, so partly connected clients do not linger.
        clients.retire();
        fail(account::failureMessage(failure).value_or(texts.errorConnectingChat()), failure);
        co_return;
    }
    scope->dialogs()->hideProgress();
    m_busy = false;
    emit changed();
    // Progress and busy are cleared before the home route takes over.
    clients.openHome(*scope->topNavigator(), true, false, SignInKeeping{scope->secureStore(), scope->reporter()});
}

QCoro::Task<> LoginPageState::refreshFeedProfile(QPointer<KorviFeedClient> feed, chatkit::User chatUser) {
    // An existing feed user keeps its old name and picture until updated; its id is known
    // once set-user has answered.
    try {
        // Waits for the first value the stream gives after setUser, then pushes the chat profile.
        // Because feed is a QPointer, a client disposed meanwhile is skipped.
        co_await feed->currentUserStream().next();
    } catch (...) {
        co_return;  // set-user's own failure is reported where it runs
    }
    if (feed && feed->currentUser())
        co_await feed->updateUser(feed->currentUser()->id, feedProfile(chatUser));
}

QCoro::Task<KorviFeedClient *> LoginPageState::initFeedClient(chatkit::User chatUser) {
    platform::SecureStore *store = scope()->secureStore();
    // A missing key falls back to the configured API key, and a missing user id gives an empty
    // one.
    const std::optional<QString> apiKey = co_await store->read(QStringLiteral("STREAM_API_KEY"));
    const std::optional<QString> userId = co_await store->read(QStringLiteral("STREAM_USER_ID"));
    const std::optional<QString> text = co_await store->read(QStringLiteral("user"));
    if (chatUser.id.isEmpty() || !text)
        co_return nullptr;
    const account::User record = account::User::fromJsonString(*text);
    // With no feed token, the whole secure store is cleared and no feed client is made. The login
    // still goes on to home.
    if (!record.feedToken) {
        co_await store->removeAll();
        co_return nullptr;
    }
    const AppConfig &config = scope()->config();
    auto *feed = new KorviFeedClient(apiKey.value_or(config.streamApiKey), config);
    feedkit::FeedUser feedUser;
    feedUser.id = userId.value_or(QString());
    feedUser.data = feedProfile(chatUser);
    // Not awaited; refreshFeedProfile sees its outcome through currentUserStream.
    platform::runDetached(feed->setUser(feedUser, *record.feedToken, feedProfile(chatUser)));
    co_return feed;
}
