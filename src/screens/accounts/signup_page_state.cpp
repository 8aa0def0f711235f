/*
 * Holds the sign-up form. Every setter goes through edit, which marks the field touched and drops
 * the server error that the field clears. The error getters combine local validators with the
 * server errors in m_fieldErrors. doSignUp validates, registers on the account server, writes the
 * returned record to the secure store under "user", connects the chat member and opens home. Each
 * failure goes through fail, which hides the progress, stores a keyed error, unlocks the page and
 * reports the exception with the "signup" page hint.
 */
#include "signup_page_state.h"

#include "account_errors.h"
#include "app_config.h"
#include "app_localizations.h"
#include "auth_service.h"
#include "chat_sign_in.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "phone_numbers.h"
#include "secure_store.h"
#include "signed_in_clients.h"
#include "user_response.h"
#include "validators.h"

#include "chat/korvi_chat_client.h"

namespace {
// Extra data sent along with every reported error.
const QVariantMap kHint{{QStringLiteral("page"), QStringLiteral("signup")}};
const QString kPasswordKey = QStringLiteral("password");
// The keys that a field shows; any other lands under the second password field.
const QStringList kShownKeys{QStringLiteral("username"), QStringLiteral("email"), QStringLiteral("phone"), kPasswordKey};
}  // namespace

// A changed value marks its field touched, if it has one, and removes the server error under
// clearsKey. For example, typing in the confirm-e-mail field drops the server's "email" error.
// Equal text changes nothing and emits nothing.
void SignUpPageState::edit(QString &value, const QString &text, std::optional<Field> field, const QString &clearsKey) {
    if (value == text)
        return;
    value = text;
    if (field)
        m_touched.insert(*field);
    if (!clearsKey.isEmpty())
        m_fieldErrors.remove(clearsKey);
    emit changed();
}

// Username, first name and last name have no local check, so they never mark a field touched.
void SignUpPageState::setUsername(const QString &text) { edit(m_username, text, {}, QStringLiteral("username")); }
void SignUpPageState::setFirstname(const QString &text) { edit(m_firstname, text, {}, {}); }
void SignUpPageState::setLastname(const QString &text) { edit(m_lastname, text, {}, {}); }
void SignUpPageState::setPhone(const QString &text) { edit(m_phone, text, Phone, QStringLiteral("phone")); }
void SignUpPageState::setEmail(const QString &text) { edit(m_email, text, Email, QStringLiteral("email")); }
void SignUpPageState::setConfirmEmail(const QString &text) { edit(m_confirmEmail, text, ConfirmEmail, QStringLiteral("email")); }
void SignUpPageState::setPassword(const QString &text) { edit(m_password, text, Password, {}); }
void SignUpPageState::setConfirmPassword(const QString &text) { edit(m_confirmPassword, text, ConfirmPassword, {}); }

// A region whose phoneCountry has calling code 0 is ignored and the previous region stays; the
// number text is left as typed.
void SignUpPageState::setPhoneRegion(const QString &region) {
    if (m_phoneRegion == region || platform::phoneCountry(region).callingCode == 0)
        return;
    m_phoneRegion = region;
    emit changed();
}

// Returns the validator's message only once the field was touched or the form submitted; otherwise
// it returns empty.
QString SignUpPageState::checked(Field field, const std::optional<QString> &error) const {
    return (m_submitted || m_touched.contains(field)) ? error.value_or(QString()) : QString();
}

QString SignUpPageState::usernameError() const {
    return m_fieldErrors.value(QStringLiteral("username")).toString();
}

// While the local phone check fails, its message hides the server's "phone" error; once the check
// passes, the server's error shows.
QString SignUpPageState::phoneError() const {
    const QString own = checked(Phone, platform::isValidPhone(m_phoneRegion, m_phone)
                                           ? std::nullopt
                                           : std::optional<QString>(QStringLiteral("Invalid phone number")));
    return own.isEmpty() ? m_fieldErrors.value(QStringLiteral("phone")).toString() : own;
}

QString SignUpPageState::emailError() const {
    const QString own = checked(Email, account::emailFieldValidator(m_email));
    return own.isEmpty() ? m_fieldErrors.value(QStringLiteral("email")).toString() : own;
}

// The confirmation must itself pass the address check and also equal the e-mail.
QString SignUpPageState::confirmEmailError() const {
    return checked(ConfirmEmail, account::firstError(account::emailFieldValidator(m_confirmEmail),
                                                     account::matchValidator(m_confirmEmail, m_email)));
}

QString SignUpPageState::passwordError() const {
    return checked(Password, account::passwordValidator(m_password));
}

// Besides its own check, this line collects the server's "password" error and every error whose
// key no field shows, one per line, in key order. For example, errors under "password" and "token"
// show as two lines.
QString SignUpPageState::confirmPasswordError() const {
    const QString own = checked(ConfirmPassword, account::confirmPasswordValidator(m_confirmPassword, m_password));
    if (!own.isEmpty())
        return own;
    QStringList shown;
    for (auto it = m_fieldErrors.cbegin(); it != m_fieldErrors.cend(); ++it)
        if (it.key() == kPasswordKey || !kShownKeys.contains(it.key()))
            shown << it.value().toString();
    return shown.join(QLatin1Char('\n'));
}

void SignUpPageState::toggleShowPassword() {
    m_showPassword = !m_showPassword;
    emit changed();
}

// Sets m_submitted so every field's error shows, then runs the same checks as the getters. The
// username and names are not checked here, and server errors do not block a new attempt.
bool SignUpPageState::validate() {
    m_submitted = true;
    emit changed();
    const bool fieldsPass = platform::isValidPhone(m_phoneRegion, m_phone) && !account::emailFieldValidator(m_email) &&
                            !account::emailFieldValidator(m_confirmEmail) &&
                            !account::matchValidator(m_confirmEmail, m_email) &&
                            !account::passwordValidator(m_password) &&
                            !account::confirmPasswordValidator(m_confirmPassword, m_password);
    return fieldsPass;
}

void SignUpPageState::signUp() {
    platform::runDetached(doSignUp());
}

void SignUpPageState::fail(const QString &key, const QString &message, std::exception_ptr error) {
    if (Dialogs *dialogs = scope()->dialogs())
        dialogs->hideProgress();
    m_fieldErrors.insert(key, message);
    m_busy = false;
    emit changed();
    platform::reportError(scope()->reporter(), error, kHint);
}

QCoro::Task<> SignUpPageState::doSignUp() {
    if (m_busy || !validate())
        co_return;
    QPointer<SignUpPageState> self(this);
    Scope *scope = this->scope();
    const AppLocalizations &texts = scope->texts();
    // The phone is converted to E.164 for the region; validate has already accepted the number.
    const QString phone = platform::phoneE164(m_phoneRegion, m_phone);
    m_busy = true;
    emit changed();
    scope->dialogs()->showProgress();

    // With the account server: its refusal names the field it is about.
    std::exception_ptr failure;
    try {
        account::AuthService auth(scope->config().accountServer);
        // Username and e-mail are sent trimmed and lower-cased, the password trimmed, and the
        // names and phone as given.
        const QString body = co_await auth.registerAccount(m_username.trimmed().toLower(), m_email.trimmed().toLower(),
                                                           m_password.trimmed(), m_firstname, m_lastname, phone);
        const account::User record = account::readUserResponse(body);
        co_await scope->secureStore()->write(QStringLiteral("user"), record.toJsonString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A JsonFailure carries the key of the refused field; any other exception lands under
    // "password", which shows under the second password field.
    if (failure) {
        std::optional<QString> key;
        try {
            std::rethrow_exception(failure);
        } catch (const account::JsonFailure &refusal) {
            key = refusal.key();
        } catch (...) {
        }
        fail(key.value_or(kPasswordKey), account::failureMessage(failure).value_or(texts.errorConnecting()), failure);
        co_return;
    }

    // With the chat service: a client that could not connect is disconnected and disposed.
    PendingClients clients;
    try {
        // The account record is already stored at this point, and a chat failure leaves it in
        // place; retire disconnects and disposes the clients.
        co_await connectSignedInMember(scope, clients, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        clients.retire();
        // The chat failure's message shows upper-cased under the second password field.
        fail(kPasswordKey, account::failureMessage(failure).value_or(texts.errorConnecting()).toUpper(), failure);
        co_return;
    }
    scope->dialogs()->hideProgress();
    m_busy = false;
    emit changed();
    // On success the page unlocks before the connected clients are handed to home on the top
    // navigator.
    clients.openHome(*scope->topNavigator(), true, true, SignInKeeping{scope->secureStore(), scope->reporter()});
}
