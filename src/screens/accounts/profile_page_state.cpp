/*
 * Backs the profile page: when attached it loads the chat user's name and e-mail, sends edits to
 * the account server with the token from the stored account record, and runs password change,
 * account deletion and avatar upload as detached coroutines. Each coroutine holds a QPointer to
 * the page and returns early once the page was destroyed during an await. The updating and
 * uploading flags stop a second press from starting a parallel request. fieldErrors holds server
 * errors by key, and generalError holds any other failure.
 */
#include "profile_page_state.h"

#include "account_errors.h"
#include "app_config.h"
#include "app_localizations.h"
#include "auth_service.h"
#include "avatar_upload.h"
#include "dialogs/dialogs.h"
#include "end_sign_in.h"
#include "error_reporter.h"
#include "navigator.h"
#include "recovery_page_args.h"
#include "secure_store.h"
#include "user.h"
#include "validators.h"

#include "chat/korvi_chat_client.h"

#include <QDateTime>

namespace {
// Server error keys that have a field of their own; a refusal with any other key, or with none,
// goes to generalError.
const QStringList kShownKeys{QStringLiteral("username"), QStringLiteral("email")};

// Reads the account record saved under "user" in the secure store; a missing or empty entry gives
// nullopt, and callers then send nothing.
QCoro::Task<std::optional<account::User>> storedRecord(Scope *scope) {
    const std::optional<QString> text = co_await scope->secureStore()->read(QStringLiteral("user"));
    if (!text || text->isEmpty())
        co_return std::nullopt;
    co_return account::User::fromJsonString(*text);
}
}  // namespace

ProfilePageState::ProfilePageState(QObject *parent) : ScreenState(parent), m_user(new ChatUserModel(this)) {}

// Binds the user model to the chat client and fills the fields from the current chat user, taking
// the e-mail from its extra data's "email" key (empty when that key is absent). Without a client
// or a current user the fields keep their values.
void ProfilePageState::attached() {
    KorviChatClient *chat = scope()->chatClient();
    m_user->setClient(chat);
    if (chat && chat->currentUser()) {
        m_username = chat->currentUser()->displayName();
        m_email = QString::fromStdString(chat->currentUser()->extraData.json().value("email", std::string()));
        emit changed();
    }
}

void ProfilePageState::setUsername(const QString &text) {
    if (m_username != text) {
        m_username = text;
        emit changed();
    }
}

void ProfilePageState::setEmail(const QString &text) {
    if (m_email == text)
        return;
    m_email = text;
    // From now on emailError runs the local check after every change, and the stale server error
    // is dropped.
    m_emailTouched = true;
    m_fieldErrors.remove(QStringLiteral("email"));
    emit changed();
}

QString ProfilePageState::usernameError() const {
    return m_fieldErrors.value(QStringLiteral("username")).toString();
}

QString ProfilePageState::emailError() const {
    // Until the field is touched or update is pressed, only the server's error shows, so a field
    // the member never edited is not flagged.
    if (m_emailTouched)
        if (const account::FieldError own = account::emailFieldValidator(m_email))
            return *own;
    return m_fieldErrors.value(QStringLiteral("email")).toString();
}

void ProfilePageState::update() { platform::runDetached(doUpdate()); }
void ProfilePageState::changePassword() { platform::runDetached(doChangePassword()); }
void ProfilePageState::deleteAccount() { platform::runDetached(doDeleteAccount()); }
void ProfilePageState::uploadAvatar() { platform::runDetached(doUploadAvatar()); }

QCoro::Task<> ProfilePageState::doUpdate() {
    if (m_updating)
        co_return;
    // Pressing update shows the local e-mail check even if the field was never edited; an invalid
    // address stops here without a request.
    m_emailTouched = true;
    if (account::emailFieldValidator(m_email)) {
        emit changed();
        co_return;
    }
    m_fieldErrors.clear();
    emit changed();
    // The scope goes into a local so it is still reachable after the awaits resume; self tells
    // whether the page still exists.
    QPointer<ProfilePageState> self(this);
    Scope *scope = this->scope();
    m_updating = true;
    emit changed();
    std::optional<account::UpdateUserResponse> answer;
    std::exception_ptr failure;
    try {
        const std::optional<account::User> record = co_await storedRecord(scope);
        if (record) {
            account::AuthService auth(scope->config().accountServer);
            // Named: g++ 12 cannot take a braced list as an awaited call's argument.
            const account::Json fields{{"username", m_username.toStdString()}, {"email", m_email.toStdString()}};
            answer = co_await auth.updateUser(record->token.value_or(QString()), fields);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The page was destroyed while awaiting, so none of its members may be touched.
    if (!self)
        co_return;
    m_updating = false;
    // Success closes the page by popping its route.
    if (answer && answer->success) {
        emit changed();
        if (route())
            route()->navigator()->pop();
        co_return;
    }
    // A refusal lands on the field its key names, e.g. key "email" shows through emailError, and
    // otherwise lands in generalError. An exception shows the answer's message or the connection
    // error. With no stored record neither is set, and only the updating flag clears.
    if (answer) {
        const QString message = answer->message.value_or(scope->texts().somethingWentWrongErrorMessage());
        if (answer->key && kShownKeys.contains(*answer->key))
            m_fieldErrors.insert(*answer->key, message);
        else
            m_generalError = message;
    } else if (failure) {
        m_generalError = account::answerMessage(failure).value_or(scope->texts().errorConnecting());
    }
    emit changed();
}

QCoro::Task<> ProfilePageState::doChangePassword() {
    QPointer<ProfilePageState> self(this);
    const std::optional<account::User> record = co_await storedRecord(scope());
    if (!self || !record || !route())
        co_return;
    // The reset page gets the account token and "/profile_page" as its return route, so after a
    // reset it closes pages back to this one.
    route()->navigator()->pushNamed(
        QStringLiteral("/reset_password"),
        QVariant::fromValue(ResetPasswordPageArgs{record->token.value_or(QString()), QStringLiteral("/profile_page")}));
}

QCoro::Task<> ProfilePageState::doDeleteAccount() {
    QPointer<ProfilePageState> self(this);
    Scope *scope = this->scope();
    const AppLocalizations &texts = scope->texts();
    Dialogs *dialogs = scope->dialogs();
    // Nothing is sent unless the member confirms; the two buttons use upper-cased texts.
    const bool confirmed = co_await dialogs->confirm(texts.deleteAccount(), texts.deleteAccountAreYouSure(),
                                                     texts.deleteAccount().toUpper(), texts.cancel().toUpper());
    if (!confirmed || !self)
        co_return;
    std::optional<QString> refusal;
    try {
        const std::optional<account::User> record = co_await storedRecord(scope);
        if (!record)
            co_return;
        account::AuthService auth(scope->config().accountServer);
        // Deletion is an update that sets "deactivate_at" to the current local time in ISO format
        // with milliseconds.
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        const account::Json fields{{"deactivate_at", now.toStdString()}};
        const account::UpdateUserResponse answer = co_await auth.updateUser(record->token.value_or(QString()), fields);
        if (!answer.success)
            refusal = answer.message.value_or(texts.somethingWentWrongErrorMessage());
    } catch (...) {
        refusal = account::answerMessage(std::current_exception()).value_or(texts.errorConnecting());
    }
    if (!self)
        co_return;
    // A refusal or a failed request only shows the "Info" alert, and the member stays signed in.
    if (refusal) {
        co_await dialogs->alert(QStringLiteral("Info"), *refusal, texts.ok());
        co_return;
    }
    // The scope gets its own guard because endSignIn runs after this page's route is popped, and
    // self cannot tell whether the scope still exists.
    QPointer<Scope> guard(scope);
    co_await dialogs->inform(texts.deleteAccount(), texts.accountDeleted(), texts.ok());
    if (self && route())
        route()->navigator()->pop();
    if (guard)
        co_await endSignIn(guard);
}

QCoro::Task<> ProfilePageState::doUploadAvatar() {
    if (m_uploading)
        co_return;
    QPointer<ProfilePageState> self(this);
    Scope *scope = this->scope();
    m_uploading = true;
    emit changed();
    account::AuthService auth(scope->config().accountServer);
    const AvatarUpload result = co_await selectImg(scope, auth);
    if (!self)
        co_return;
    // An err of "noSelect" ends without a message, while any other non-empty err counts as failed.
    // Only an empty err goes on to set the chat user's "image" to the uploaded URL.
    bool failed = !result.err.isEmpty() && result.err != QLatin1String("noSelect");
    if (result.err.isEmpty()) {
        try {
            QPointer<KorviChatClient> chat = scope->chatClient();
            const chatkit::Json image{{"image", result.urlStr.toStdString()}};
            if (chat)
                co_await chat->partialUpdateUser(chat->currentUserId(), image);
        } catch (...) {
            failed = true;
        }
    }
    if (!self)
        co_return;
    // The flag clears on every path that reaches here, and then a failure shows a 3-second snack
    // bar.
    m_uploading = false;
    emit changed();
    if (failed)
        scope->dialogs()->showSnackBar(scope->texts().somethingWentWrongErrorMessage(), 3);
}
