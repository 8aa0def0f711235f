/*
 * Serves the devserver's account API. It creates the account, session and avatar tables through
 * migrations, then registers form or JSON handlers under /api/v1/user and the avatar storage
 * paths. Session tokens, upload keys and reset tokens are random strings given to the client once
 * and kept only as SHA-256 hashes, so each lookup hashes what the request presents. Phone codes
 * and reset grants live in memory, so a reset runs forgetPassword, then verifyCode, then
 * updatePassword, and an avatar runs avatarUploadUrl, then putAvatarFile, then updateAvatar.
 * Refusals answer status 200 with "success": false, and account creations and profile changes are
 * announced on the context's hub.
 */
#include "accounts_module.h"

#include "jwt.h"
#include "password_hash.h"
#include "util.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <utility>

#include "config_reader.h"

namespace dev {

// An empty phone or deactivateAt means the column was NULL: no phone, or an active account.
struct AccountsModule::Account {
    qint64 userId = 0;
    QString username, email, phone, firstname, lastname, role, avatar, passwordHash, deactivateAt;
};

namespace {

const QString kBase = QStringLiteral("/api/v1/user");

// Hex of the SHA-256 of the UTF-8 text. Tokens and keys are stored only in this form, so a stored
// row never holds what the client presents.
QString sha256(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

HttpResponse ok(Json body) {
    return HttpResponse::json(200, body);
}

// Answers status 200 with "success": false; `key`, when given, names the form field that was
// refused, for example "email".
HttpResponse refused(const QString &message, const QString &key = {}) {
    Json body{{"success", false}, {"message", message.toStdString()}};
    if (!key.isEmpty())
        body["key"] = key.toStdString();
    return HttpResponse::json(200, body);
}

bool validEmail(const QString &email) {
    static const QRegularExpression re(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return re.match(email).hasMatch();
}

}  // namespace

// A configuration error throws with every message joined by newlines, so the module is never built
// on a half-read configuration.
AccountsModule::AccountsModule(Context &context) : m_ctx(context) {
    platform::ConfigReader reader(m_ctx.config.accounts, QStringLiteral("accounts"));
    reader.integer("sms_code_ttl_seconds", m_codeTtlSeconds);
    reader.integer("sms_code_max_tries", m_codeMaxTries);
    if (!reader.finish())
        throw std::runtime_error(reader.errors().join(QLatin1Char('\n')).toStdString());

    // COLLATE NOCASE makes username and email unique regardless of case, and the "username = ?"
    // lookups below also ignore case, so "Alice" finds "alice".
    m_ctx.db.migrate(QStringLiteral("accounts"), {QStringLiteral(R"(
        CREATE TABLE accounts (
            user_id INTEGER PRIMARY KEY,
            username TEXT NOT NULL UNIQUE COLLATE NOCASE,
            email TEXT NOT NULL UNIQUE COLLATE NOCASE,
            phone TEXT NOT NULL UNIQUE,
            password_hash TEXT NOT NULL,
            firstname TEXT NOT NULL DEFAULT '',
            lastname TEXT NOT NULL DEFAULT '',
            role TEXT NOT NULL DEFAULT 'user',
            avatar TEXT NOT NULL DEFAULT '',
            deactivate_at TEXT,
            created_at TEXT NOT NULL);
        CREATE TABLE account_sessions (
            token_hash TEXT PRIMARY KEY,
            user_id INTEGER NOT NULL REFERENCES accounts(user_id),
            created_at TEXT NOT NULL);
        CREATE TABLE avatar_files (
            path TEXT PRIMARY KEY,
            user_id INTEGER NOT NULL,
            name TEXT NOT NULL,
            upload_key_hash TEXT,
            content_type TEXT NOT NULL DEFAULT 'application/octet-stream',
            data BLOB,
            created_at TEXT NOT NULL))"),
        // A member may sign up without a phone: no number is NULL, which UNIQUE lets repeat.
        // The table is rebuilt with its sessions set aside, so no reference dangles.
        QStringLiteral(R"(
        CREATE TEMP TABLE kept_sessions AS SELECT * FROM account_sessions;
        DELETE FROM account_sessions;
        CREATE TABLE accounts_next (
            user_id INTEGER PRIMARY KEY,
            username TEXT NOT NULL UNIQUE COLLATE NOCASE,
            email TEXT NOT NULL UNIQUE COLLATE NOCASE,
            phone TEXT UNIQUE,
            password_hash TEXT NOT NULL,
            firstname TEXT NOT NULL DEFAULT '',
            lastname TEXT NOT NULL DEFAULT '',
            role TEXT NOT NULL DEFAULT 'user',
            avatar TEXT NOT NULL DEFAULT '',
            deactivate_at TEXT,
            created_at TEXT NOT NULL);
        INSERT INTO accounts_next SELECT user_id, username, email, NULLIF(phone, ''), password_hash, firstname,
            lastname, role, avatar, deactivate_at, created_at FROM accounts;
        DROP TABLE accounts;
        ALTER TABLE accounts_next RENAME TO accounts;
        INSERT INTO account_sessions SELECT * FROM kept_sessions;
        DROP TABLE kept_sessions)")});
    // Routes are registered only after the tables exist, so no handler can run against a missing
    // table.
    routes();
}

void AccountsModule::routes() {
    // Wraps a member-function pointer as a request handler bound to this module.
    auto bind = [this](auto method) { return [this, method](const HttpRequest &r) { return (this->*method)(r); }; };
    // Like the real server's body parser, a body is only read when its type says what it is.
    auto expecting = [this](const char *type, auto method) {
        return [this, type, method](const HttpRequest &r) {
            if (!r.contentType().startsWith(type))
                return refused(QStringLiteral("Expected a body of type %1").arg(QLatin1String(type)));
            return (this->*method)(r);
        };
    };
    auto form = [expecting](auto method) { return expecting("application/x-www-form-urlencoded", method); };
    Server &s = m_ctx.server;
    // Errors raised by the server itself for paths under kBase get the same {"success", "message"}
    // shape as refusals, but keep their real status.
    s.setErrorShaper(kBase, [](int status, const QString &message) {
        return HttpResponse::json(status, Json{{"success", false}, {"message", message.toStdString()}});
    });
    s.route("POST", kBase + QStringLiteral("/auth"), form(&AccountsModule::login));
    s.route("POST", kBase + QStringLiteral("/newkorvi"), form(&AccountsModule::registerAccount));
    s.route("POST", kBase + QStringLiteral("/get"), form(&AccountsModule::getUser));
    s.route("POST", kBase + QStringLiteral("/forgetpassword"), form(&AccountsModule::forgetPassword));
    s.route("POST", kBase + QStringLiteral("/verifycode"), form(&AccountsModule::verifyCode));
    s.route("POST", kBase + QStringLiteral("/updatepw"), form(&AccountsModule::updatePassword));
    s.route("POST", kBase + QStringLiteral("/update"), expecting("application/json", &AccountsModule::updateUser));
    s.route("POST", kBase + QStringLiteral("/avatar/upload_url"), form(&AccountsModule::avatarUploadUrl));
    // Registered as a form handler like the POST routes, despite the PUT method.
    s.route("PUT", kBase + QStringLiteral("/avatar"), form(&AccountsModule::updateAvatar));
    // The capture admits only letters, digits, dot, underscore and hyphen, and it is the whole
    // path key used by both storage handlers.
    s.route("PUT", QStringLiteral("/storage/avatars/([A-Za-z0-9._-]+)"), bind(&AccountsModule::putAvatarFile));
    s.route("GET", QStringLiteral("/storage/avatars/([A-Za-z0-9._-]+)"), bind(&AccountsModule::getAvatarFile));
    // The test routes exist only when the context enables them.
    if (m_ctx.testEndpoints) {
        s.route("GET", QStringLiteral("/_test/accounts/sms"), bind(&AccountsModule::testSmsCode));
        // The next upload to the avatar storage fails as a broken storage would.
        s.route("POST", QStringLiteral("/_test/accounts/fail_next_avatar_upload"), [this](const HttpRequest &) {
            // putAvatarFile clears this flag when it uses it, so exactly one upload fails.
            m_failNextAvatarUpload = true;
            return HttpResponse::json(200, {{"ok", true}});
        });
        // A broken gateway in front of the account server: every method and path below it
        // answers an HTML error page, so clients can be pointed at it as their base address.
        for (const QByteArray method : {"GET", "POST", "PUT"})
            s.route(method, QStringLiteral("/_test/accounts/garbage(/.*)?"), [](const HttpRequest &) {
                return HttpResponse::bytes(502, "<html><body><h1>502 Bad Gateway</h1></body></html>",
                                           "text/html");
            });
    }
}

// The column order fixes the indices read below. NULL phone and deactivate_at values read back as
// empty strings.
std::optional<AccountsModule::Account> AccountsModule::accountById(qint64 userId) {
    QSqlQuery q = m_ctx.db.exec(QStringLiteral(
        "SELECT user_id, username, email, phone, firstname, lastname, role, avatar, password_hash, "
        "deactivate_at FROM accounts WHERE user_id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    Account a;
    a.userId = q.value(0).toLongLong();
    a.username = q.value(1).toString();
    a.email = q.value(2).toString();
    a.phone = q.value(3).toString();
    a.firstname = q.value(4).toString();
    a.lastname = q.value(5).toString();
    a.role = q.value(6).toString();
    a.avatar = q.value(7).toString();
    a.passwordHash = q.value(8).toString();
    a.deactivateAt = q.value(9).toString();
    return a;
}

// Matches either column, ignoring case; the scalar takes the first matching row's id.
std::optional<AccountsModule::Account> AccountsModule::accountByLogin(const QString &usernameOrEmail) {
    auto id = m_ctx.db.scalar(QStringLiteral("SELECT user_id FROM accounts WHERE username = ? OR email = ?"),
                              {usernameOrEmail, usernameOrEmail});
    return id ? accountById(id->toLongLong()) : std::nullopt;
}

// An empty token is refused before any lookup. A deactivated account counts as having no session
// even if one of its session rows remains.
std::optional<AccountsModule::Account> AccountsModule::accountBySession(const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    auto id = m_ctx.db.scalar(QStringLiteral("SELECT user_id FROM account_sessions WHERE token_hash = ?"),
                              {sha256(token)});
    if (!id)
        return std::nullopt;
    auto account = accountById(id->toLongLong());
    if (account && !account->deactivateAt.isEmpty())
        return std::nullopt;
    return account;
}

// Only the token's hash is stored; the returned token cannot be recovered from the table later.
QString AccountsModule::startSession(qint64 userId) {
    const QString token = randomToken();
    m_ctx.db.exec(QStringLiteral("INSERT INTO account_sessions(token_hash, user_id, created_at) VALUES(?, ?, ?)"),
                  {sha256(token), userId, isoNow()});
    return token;
}

// Tokens are added only for an account that is not deactivated and only when a session token is
// given, so login of a deleted account and other token-less calls return just the profile. A
// missing phone is sent as JSON null.
Json AccountsModule::record(const Account &account, const QString &sessionToken) {
    Json user;
    const std::string id = std::to_string(account.userId);
    const bool active = account.deactivateAt.isEmpty() && !sessionToken.isEmpty();
    if (active) {
        user["feedFileToken"] = jwt::sign({{"user_id", id}, {"resource", "files"}}, m_ctx.secret).toStdString();
        user["token"] = sessionToken.toStdString();
        user["fT"] = jwt::sign({{"user_id", id}}, m_ctx.secret).toStdString();
        user["cT"] = jwt::sign({{"user_id", id}}, m_ctx.secret).toStdString();
    }
    user["username"] = account.username.toStdString();
    user["phone"] = account.phone.isEmpty() ? Json() : Json(account.phone.toStdString());
    user["email"] = account.email.toStdString();
    user["firstname"] = account.firstname.toStdString();
    user["lastname"] = account.lastname.toStdString();
    user["preferences"] = Json::array();
    user["serviceList"] = Json::array();
    user["userId"] = account.userId;
    if (!account.deactivateAt.isEmpty())
        user["deactivate_at"] = account.deactivateAt.toStdString();
    return user;
}

// The password field is left empty; seedDemoAccounts fills it for the accounts it makes.
AccountInfo AccountsModule::info(const Account &account) const {
    return {QString::number(account.userId), account.username, account.email, account.role, {}};
}

// With fixedId 0 the id is the highest one below 10000700 plus one, never below 10000101, stepped
// past any taken id. An empty table yields NULL, read as 0, so 10000101; if the highest is
// 10000105, 10000106. Ids at or above 10000700, such as a fixed one, never raise the count. An
// empty phone is stored as NULL, and null names as ''.
qint64 AccountsModule::createAccount(const QString &username, const QString &email, const QString &phone,
                                     const QString &password, const QString &firstname,
                                     const QString &lastname, const QString &role, qint64 fixedId) {
    qint64 id = fixedId;
    if (id == 0) {
        const qint64 last = m_ctx.db.scalar(QStringLiteral("SELECT MAX(user_id) FROM accounts WHERE user_id < 10000700"))
                                .value_or(QVariant()).toLongLong();
        id = std::max<qint64>(last + 1, 10000101);
        while (accountById(id))
            ++id;
    }
    m_ctx.db.exec(QStringLiteral(
        "INSERT INTO accounts(user_id, username, email, phone, password_hash, firstname, lastname, role, created_at) "
        "VALUES(?, ?, ?, NULLIF(?, ''), ?, COALESCE(?, ''), COALESCE(?, ''), ?, ?)"),
        {id, username, email, phone, password::hash(password), firstname, lastname, role, isoNow()});
    return id;
}

// The same message covers an unknown login and a wrong password, so the answer does not show which
// one failed.
HttpResponse AccountsModule::login(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const auto account = accountByLogin(form.value(QStringLiteral("username")));
    if (!account || !password::verify(account->passwordHash, form.value(QStringLiteral("password"))))
        return refused(QStringLiteral("Invalid username or password"));
    // A deleted account is answered with its record (carrying "deactivate_at") and no tokens.
    const QString session = account->deactivateAt.isEmpty() ? startSession(account->userId) : QString();
    return ok({{"success", true}, {"message", "Login successful"}, {"user", record(*account, session)}});
}

// Checks run in order and the first failure decides the answer and its key. Username, email and
// phone are trimmed, the password is not, and its length counts UTF-16 units. The phone is
// optional, but if given it must be "+" then 7 to 15 digits not starting with 0, for example
// "+12135550100".
HttpResponse AccountsModule::registerAccount(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const QString username = form.value(QStringLiteral("username")).trimmed();
    const QString email = form.value(QStringLiteral("email")).trimmed();
    const QString phone = form.value(QStringLiteral("phone")).trimmed();
    const QString pw = form.value(QStringLiteral("password"));
    if (username.isEmpty())
        return refused(QStringLiteral("Username is required"), QStringLiteral("username"));
    if (!validEmail(email))
        return refused(QStringLiteral("Email address is not valid"), QStringLiteral("email"));
    static const QRegularExpression e164(QStringLiteral(R"(^\+[1-9][0-9]{6,14}$)"));
    if (!phone.isEmpty() && !e164.match(phone).hasMatch())
        return refused(QStringLiteral("Phone number is not valid"), QStringLiteral("phone"));
    if (pw.size() < 8)
        return refused(QStringLiteral("Password must be at least 8 characters"), QStringLiteral("password"));
    if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE username = ?"), {username}))
        return refused(QStringLiteral("Username is already taken"), QStringLiteral("username"));
    if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE email = ?"), {email}))
        return refused(QStringLiteral("Email is already registered"), QStringLiteral("email"));
    if (!phone.isEmpty() && m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE phone = ?"), {phone}))
        return refused(QStringLiteral("Phone number is already registered"), QStringLiteral("phone"));
    const qint64 id = createAccount(username, email, phone, pw, form.value(QStringLiteral("firstname")),
                                    form.value(QStringLiteral("lastname")), QStringLiteral("user"));
    // The row was inserted a line above, so the dereferences below assume it is found.
    const auto account = accountById(id);
    // The hub hears of the account before the client gets its answer and first session.
    emit m_ctx.hub.accountCreated(info(*account));
    return ok({{"success", true}, {"message", "Account created"}, {"user", record(*account, startSession(id))}});
}

// The answer repeats the presented token in the record instead of starting a new session.
HttpResponse AccountsModule::getUser(const HttpRequest &request) {
    const QString token = parseForm(request.body).value(QStringLiteral("token"));
    const auto account = accountBySession(token);
    if (!account)
        return refused(QStringLiteral("Invalid or expired token"));
    return ok({{"success", true}, {"message", "ok"}, {"user", record(*account, token)}});
}

// Only an active account's phone gets a code; otherwise the answer is status 200, success false
// and an empty sid. The code is six digits, zero-padded: 42 becomes "000042". It is logged for the
// devserver's operator and can also be read through the test route.
HttpResponse AccountsModule::forgetPassword(const HttpRequest &request) {
    const QString phone = parseForm(request.body).value(QStringLiteral("phone")).trimmed();
    const auto id = m_ctx.db.scalar(QStringLiteral("SELECT user_id FROM accounts WHERE phone = ? AND deactivate_at IS NULL"),
                                    {phone});
    if (phone.isEmpty() || !id)
        return ok({{"success", false}, {"message", "No account uses this phone number"}, {"sid", ""}});
    const QString sid = QStringLiteral("VE") + newUuid().remove(QLatin1Char('-'));
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // A new code replaces any pending one for the same phone.
    m_codes.removeIf([&phone](const auto &entry) { return entry.value().phone == phone; });
    // The code expires m_codeTtlSeconds from now and starts with no wrong tries.
    m_codes.insert(sid, {phone, code, QDateTime::currentDateTimeUtc().addSecs(m_codeTtlSeconds), 0});
    qInfo("devserver: sms code for %s: %s", qPrintable(phone), qPrintable(code));
    return ok({{"success", true}, {"message", "Verification code sent"}, {"sid", sid.toStdString()}});
}

// The sid must exist and have been issued for the same phone. An expired code is discarded. A
// wrong code counts a try, and the try that reaches m_codeMaxTries discards it: with a limit of 3,
// the third wrong code ends it. A right code is used up and becomes a reset token that is valid
// for 900 seconds (15 minutes) and is stored hashed.
HttpResponse AccountsModule::verifyCode(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const QString sid = form.value(QStringLiteral("sid"));
    auto it = m_codes.find(sid);
    if (it == m_codes.end() || it->phone != form.value(QStringLiteral("phone")).trimmed())
        return refused(QStringLiteral("Verification not found, request a new code"));
    if (it->expires < QDateTime::currentDateTimeUtc()) {
        m_codes.erase(it);
        return refused(QStringLiteral("The code has expired, request a new one"));
    }
    if (it->code != form.value(QStringLiteral("code")).trimmed()) {
        if (++it->tries >= m_codeMaxTries) {
            m_codes.erase(it);
            return refused(QStringLiteral("Too many wrong codes, request a new one"));
        }
        return refused(QStringLiteral("The code is not correct"));
    }
    // Unlike forgetPassword, this lookup does not exclude deactivated accounts.
    const auto id = m_ctx.db.scalar(QStringLiteral("SELECT user_id FROM accounts WHERE phone = ?"), {it->phone});
    m_codes.erase(it);
    if (!id)
        return refused(QStringLiteral("No account uses this phone number"));
    const QString token = randomToken();
    m_resets.insert(sha256(token), {id->toLongLong(), QDateTime::currentDateTimeUtc().addSecs(900)});
    return ok({{"success", true}, {"message", "Code verified"}, {"token", token.toStdString()}});
}

// The token may be a session token or a reset token from verifyCode; the session is tried first.
// The token is checked before the length of the new password. A reset grant is removed after its
// one successful use, while existing sessions stay valid. Only the session route returns the user
// record.
HttpResponse AccountsModule::updatePassword(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const QString token = form.value(QStringLiteral("token"));
    const QString pw = form.value(QStringLiteral("password"));
    std::optional<Account> account = accountBySession(token);
    const bool bySession = account.has_value();
    if (!account) {
        auto grant = m_resets.find(sha256(token));
        // An expired grant is ignored here but stays in m_resets.
        if (grant != m_resets.end() && grant->expires > QDateTime::currentDateTimeUtc())
            account = accountById(grant->userId);
    }
    if (!account)
        return refused(QStringLiteral("Invalid or expired token"));
    if (pw.size() < 8)
        return refused(QStringLiteral("Password must be at least 8 characters"));
    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE user_id = ?"),
                  {password::hash(pw), account->userId});
    m_resets.remove(sha256(token));
    Json body{{"success", true}, {"message", "Password updated"}};
    if (bySession)
        body["user"] = record(*account, token);
    return ok(body);
}

// Reads a JSON object whose string fields alone count; a non-string value is treated as absent. A
// "deactivate_at" value takes precedence over the other fields. Every username and email check
// runs before any write, so a refused change leaves the account untouched. The username is stored
// as sent, without trimming.
HttpResponse AccountsModule::updateUser(const HttpRequest &request) {
    const auto body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object())
        return refused(QStringLiteral("Body must be a JSON object"));
    auto text = [&](const char *key) -> std::optional<QString> {
        auto it = body.find(key);
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const QString token = text("token").value_or(QString());
    auto account = accountBySession(token);
    if (!account)
        return refused(QStringLiteral("Invalid or expired token"));

    // Deactivation takes any parseable ISO time and deletes every session of the account, so its
    // tokens stop working at once.
    if (auto when = text("deactivate_at")) {
        if (!parseIsoTime(*when).isValid())
            return refused(QStringLiteral("deactivate_at must be an ISO-8601 date-time"), QStringLiteral("deactivate_at"));
        m_ctx.db.exec(QStringLiteral("UPDATE accounts SET deactivate_at = ? WHERE user_id = ?"), {*when, account->userId});
        m_ctx.db.exec(QStringLiteral("DELETE FROM account_sessions WHERE user_id = ?"), {account->userId});
        return ok({{"success", true}, {"message", "Account deleted"}});
    }
    const auto username = text("username");
    const auto email = text("email");
    if (username) {
        if (username->trimmed().isEmpty())
            return refused(QStringLiteral("Username is required"), QStringLiteral("username"));
        if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE username = ? AND user_id <> ?"),
                            {*username, account->userId}))
            return refused(QStringLiteral("Username is already taken"), QStringLiteral("username"));
    }
    if (email) {
        if (!validEmail(*email))
            return refused(QStringLiteral("Email address is not valid"), QStringLiteral("email"));
        if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE email = ? AND user_id <> ?"),
                            {*email, account->userId}))
            return refused(QStringLiteral("Email is already registered"), QStringLiteral("email"));
    }
    if (username)
        m_ctx.db.exec(QStringLiteral("UPDATE accounts SET username = ? WHERE user_id = ?"), {*username, account->userId});
    if (email)
        m_ctx.db.exec(QStringLiteral("UPDATE accounts SET email = ? WHERE user_id = ?"), {*email, account->userId});
    // Reloaded so that the hub and the answer carry the stored values.
    account = accountById(account->userId);
    emit m_ctx.hub.accountUpdated(info(*account));
    return ok({{"success", true}, {"message", "Profile updated"}, {"user", record(*account, token)}});
}

// The type keeps only letters and digits, at most eight, lowercased: "PNG" gives "png",
// "image/png" gives "imagepng". An empty type becomes "bin". The path is
// "<userId>-<random>.<type>". The upload key travels only in the returned URL, which is sent as a
// one-element array.
HttpResponse AccountsModule::avatarUploadUrl(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const auto account = accountBySession(form.value(QStringLiteral("token")));
    if (!account)
        return refused(QStringLiteral("Invalid or expired token"));
    static const QRegularExpression safe(QStringLiteral("[^A-Za-z0-9]"));
    const QString type = form.value(QStringLiteral("type")).remove(safe).left(8).toLower();
    const QString path = QStringLiteral("%1-%2.%3").arg(account->userId).arg(randomToken(9), type.isEmpty() ? QStringLiteral("bin") : type);
    const QString key = randomToken();
    m_ctx.db.exec(QStringLiteral("INSERT INTO avatar_files(path, user_id, name, upload_key_hash, created_at) VALUES(?, ?, ?, ?, ?)"),
                  {path, account->userId, form.value(QStringLiteral("name")), sha256(key), isoNow()});
    const QString url = m_ctx.server.baseUrl() + QStringLiteral("/storage/avatars/") + path + QStringLiteral("?key=") + key;
    return ok({{"success", true}, {"message", "ok"}, {"url", Json::array({url.toStdString()})}});
}

HttpResponse AccountsModule::putAvatarFile(const HttpRequest &request) {
    // Takes and clears the test flag in one step.
    if (std::exchange(m_failNextAvatarUpload, false))
        return HttpResponse::text(500, "storage is unavailable");
    const QString path = request.captures.value(0);
    const QString key = request.queryValue(QStringLiteral("key"));
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT upload_key_hash FROM avatar_files WHERE path = ?"), {path});
    // The key must hash to the stored value. Clearing the hash below makes each address usable for
    // one upload only.
    if (!q.next() || q.value(0).isNull() || q.value(0).toString() != sha256(key))
        return HttpResponse::text(403, "upload address is not valid or was already used");
    // The size is checked only after the key is accepted, so a rejected key gives 403 whatever the
    // size.
    if (request.body.size() > m_ctx.config.maxUploadBytes)
        return HttpResponse::text(413, "file is too large");
    m_ctx.db.exec(QStringLiteral("UPDATE avatar_files SET data = ?, content_type = ?, upload_key_hash = NULL WHERE path = ?"),
                  {request.body, QString::fromLatin1(request.contentType().isEmpty() ? "application/octet-stream" : request.contentType()), path});
    return HttpResponse::text(200, "");
}

// Serves only files whose data has been uploaded. The content type comes from the path's
// extension, not from the type stored at upload.
HttpResponse AccountsModule::getAvatarFile(const HttpRequest &request) {
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT data FROM avatar_files WHERE path = ? AND data IS NOT NULL"),
                                {request.captures.value(0)});
    if (!q.next())
        return HttpResponse::text(404, "not found");
    const QString path = request.captures.value(0).toLower();
    QByteArray type = "application/octet-stream";
    if (path.endsWith(QLatin1String(".png"))) type = "image/png";
    else if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"))) type = "image/jpeg";
    else if (path.endsWith(QLatin1String(".gif"))) type = "image/gif";
    else if (path.endsWith(QLatin1String(".bmp"))) type = "image/bmp";
    return HttpResponse::bytes(200, q.value(0).toByteArray(), type);
}

// Takes this account's newest uploaded file with the given name, so a name uploaded twice resolves
// to the later file. Only the storage path is recorded as the avatar.
HttpResponse AccountsModule::updateAvatar(const HttpRequest &request) {
    const auto form = parseForm(request.body);
    const auto account = accountBySession(form.value(QStringLiteral("token")));
    if (!account)
        return refused(QStringLiteral("Invalid or expired token"));
    QSqlQuery q = m_ctx.db.exec(QStringLiteral(
        "SELECT path FROM avatar_files WHERE user_id = ? AND name = ? AND data IS NOT NULL ORDER BY created_at DESC LIMIT 1"),
        {account->userId, form.value(QStringLiteral("name"))});
    if (!q.next())
        return refused(QStringLiteral("No uploaded avatar with this name"));
    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET avatar = ? WHERE user_id = ?"), {q.value(0).toString(), account->userId});
    return ok({{"success", true}, {"message", "Avatar updated"}});
}

// Returns the first pending code for the phone. forgetPassword keeps at most one per phone, so
// there is no choice to make.
HttpResponse AccountsModule::testSmsCode(const HttpRequest &request) {
    const QString phone = request.queryValue(QStringLiteral("phone"));
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (it->phone == phone)
            return HttpResponse::json(200, {{"sid", it.key().toStdString()}, {"code", it->code.toStdString()}});
    return HttpResponse::json(404, {{"error", "no code for this phone"}});
}

// Seeds only an empty table; otherwise it returns nothing. Each account gets a random password
// that is returned to the caller but set only after the hub signal, so the announced info carries
// none. The assistant uses the configured id; a value that does not read as a number gives 0, and
// with it an automatic id.
QList<AccountInfo> AccountsModule::seedDemoAccounts() {
    if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM accounts LIMIT 1")))
        return {};
    struct Demo { const char *username, *first, *last, *role; qint64 id; };
    const QString assistantId = m_ctx.config.helpAssistantId;
    const Demo demos[] = {
        {"admin", "Ada", "Moss", "admin", 0},
        {"support", "Sam", "Reyes", "customer_service", 0},
        {"assistant", "Tarnel", "Assistant", "customer_service", assistantId.toLongLong()},
        {"alice", "Alice", "Nakamura", "user", 0},
        {"bob", "Bob", "Okafor", "user", 0},
        {"carol", "Carol", "Lindqvist", "user", 0},
        {"dave", "Dave", "Petrov", "user", 0},
        {"erin", "Erin", "Walsh", "user", 0},
    };
    QList<AccountInfo> made;
    // The eight demo accounts get +12135550100 to +12135550107, all valid under the sign-up
    // pattern and unique.
    int phone = 2135550100;
    for (const Demo &d : demos) {
        const QString pw = randomToken(9);
        const QString username = QString::fromLatin1(d.username);
        const qint64 id = createAccount(username, username + QStringLiteral("@demo.korvi.test"),
                                        QStringLiteral("+1%1").arg(phone++), pw,
                                        QString::fromLatin1(d.first), QString::fromLatin1(d.last),
                                        QString::fromLatin1(d.role), d.id > 0 ? d.id : 0);
        AccountInfo account = info(*accountById(id));
        emit m_ctx.hub.accountCreated(account);
        account.password = pw;
        made << account;
    }
    return made;
}

}  // namespace dev
