#pragma once
// The organisation's account server: sign-in, sign-up, SMS password recovery, profile
// updates, soft deletion and avatar uploads, under /api/v1/user/. It also issues the
// chat and feed tokens that the two Stream services accept.

#include "context.h"

#include <QDateTime>
#include <QHash>

#include <optional>

namespace dev {

class AccountsModule : public Module {
public:
    explicit AccountsModule(Context &context);

    // Makes the demo accounts when the store has none; returns those made (with their
    // one-time passwords), or an empty list when accounts already existed.
    QList<AccountInfo> seedDemoAccounts();

private:
    struct Account;
    struct PendingCode {
        QString phone;
        QString code;
        QDateTime expires;
        int tries = 0;
    };
    struct ResetGrant {
        qint64 userId;
        QDateTime expires;
    };

    void routes();
    HttpResponse login(const HttpRequest &request);
    HttpResponse registerAccount(const HttpRequest &request);
    HttpResponse getUser(const HttpRequest &request);
    HttpResponse forgetPassword(const HttpRequest &request);
    HttpResponse verifyCode(const HttpRequest &request);
    HttpResponse updatePassword(const HttpRequest &request);
    HttpResponse updateUser(const HttpRequest &request);
    HttpResponse avatarUploadUrl(const HttpRequest &request);
    HttpResponse updateAvatar(const HttpRequest &request);
    HttpResponse putAvatarFile(const HttpRequest &request);
    HttpResponse getAvatarFile(const HttpRequest &request);
    HttpResponse testSmsCode(const HttpRequest &request);

    std::optional<Account> accountBySession(const QString &token);
    std::optional<Account> accountById(qint64 userId);
    std::optional<Account> accountByLogin(const QString &usernameOrEmail);
    QString startSession(qint64 userId);
    Json record(const Account &account, const QString &sessionToken);
    qint64 createAccount(const QString &username, const QString &email, const QString &phone,
                         const QString &password, const QString &firstname,
                         const QString &lastname, const QString &role, qint64 fixedId = 0);
    AccountInfo info(const Account &account) const;

    Context &m_ctx;
    qint64 m_codeTtlSeconds = 600;
    qint64 m_codeMaxTries = 5;
    // SMS codes and reset grants are short-lived and kept in memory only, per server.
    QHash<QString, PendingCode> m_codes;  // sid -> code
    QHash<QString, ResetGrant> m_resets;  // sha256(token) -> grant
    bool m_failNextAvatarUpload = false;  // a test switch
};

}  // namespace dev
