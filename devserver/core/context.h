#pragma once
// What every devserver module is given: the front, the store, the settings, the hub
// through which modules hear of each other's changes, and whether test endpoints are on.

#include "config.h"
#include "database.h"
#include "server.h"

#include <QObject>

namespace dev {

// An account of the account server, as other services need to know it.
struct AccountInfo {
    QString userId;    // decimal text of the account's userId: the chat and feed user id
    QString username;
    QString email;
    QString role;      // chat role: "user", "admin" or "customer_service"
    QString password;  // only set for freshly seeded demo accounts, to print once
};

class Hub : public QObject {
    Q_OBJECT
signals:
    void accountCreated(const dev::AccountInfo &account);
    void accountUpdated(const dev::AccountInfo &account);
};

struct Context {
    Server &server;
    Database &db;
    const DevConfig &config;
    Hub &hub;
    bool testEndpoints = false;
    QByteArray secret;  // signs chat and feed tokens
};

// A service that the devserver hosts.
class Module {
public:
    virtual ~Module() = default;
    // Demo data for this service, given the demo accounts already made (the accounts
    // module makes them, so it runs first).
    virtual void seedDemo(const QList<AccountInfo> &accounts) { Q_UNUSED(accounts); }
};

}  // namespace dev
