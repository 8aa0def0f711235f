#pragma once
// A fresh chat token for the signed-in member, from the account server: the stored
// account record's token asks for the member's current record, whose chat token ("cT")
// replaces the expired one in the secure store. Empty when the account server refuses
// or the record is for someone else: the member must sign in again.

#include "chatkit/client/token_provider.h"

#include <QString>

namespace platform {
class SecureStore;
}

class AccountTokenProvider : public chatkit::TokenProvider {
public:
    // `store` outlives every client this provider serves.
    AccountTokenProvider(QString accountServer, platform::SecureStore *store);

    QCoro::Task<QString> token(QString userId) override;

private:
    QString m_accountServer;
    platform::SecureStore *m_store;
};
