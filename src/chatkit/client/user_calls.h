#pragma once
// The client's calls about users: queries, bans, mutes, profile updates and push devices.
// What the service answers about users goes to the client's users cache.

#include "chatkit/client/options.h"
#include "chatkit/core/custom_data.h"
#include "chatkit/models/user.h"

#include <QCoroTask>

namespace chatkit {

class ClientContext;

class UserCalls {
public:
    explicit UserCalls(ClientContext &context) : m_context(context) {}

    QCoro::Task<QList<UserPtr>> queryUsers(Json filter, Json sort, QueryUsersOptions options);
    QCoro::Task<> ban(QString userId, BanOptions options, bool shadow);
    QCoro::Task<> unban(QString userId, bool shadow);
    QCoro::Task<> mute(QString userId);
    QCoro::Task<> unmute(QString userId);
    QCoro::Task<UserPtr> partialUpdate(QString userId, Json set, QStringList unset);
    QCoro::Task<> addDevice(QString id, QString pushProvider);
    QCoro::Task<> removeDevice(QString id);

private:
    ClientContext &m_context;
};

}  // namespace chatkit
