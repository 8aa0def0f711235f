#pragma once
// One partial update of a channel's custom data for the group settings and its panels.
// A failed or refused update is logged and reported in a snack bar with the service's
// reason, so the caller only puts its control back to the stored value.

#include "chatkit/core/custom_data.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

class Scope;
namespace chatkit {
class Channel;
}

// True when the service took the update.
QCoro::Task<bool> updateChannelData(QPointer<chatkit::Channel> channel, chatkit::Json set, QStringList unset,
                                    QPointer<Scope> scope);
// {key: value}, built outside coroutines (GCC 12 miscompiles braced JSON in them).
chatkit::Json keyValue(const std::string &key, chatkit::Json value);
// Tells the member in a snack bar that a change failed and why.
void reportFailedChange(Scope *scope, const QString &why);
