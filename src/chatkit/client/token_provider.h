#pragma once
// Where a client gets a fresh token when the service says the one in use has expired
// (the program's sign-in knows how; the kit does not).

#include <QCoroTask>
#include <QString>

namespace chatkit {

class TokenProvider {
public:
    virtual ~TokenProvider() = default;
    // A fresh token of the user; empty (or a failure) when none can be had, and the user
    // must sign in again.
    virtual QCoro::Task<QString> token(QString userId) = 0;
};

}  // namespace chatkit
