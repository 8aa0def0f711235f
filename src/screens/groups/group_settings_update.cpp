/*
 * Sends one partial update of a channel's custom data and turns a thrown chat or standard error
 * into its message, which is logged and shown in a snack bar, with the localized generic text when
 * the message is empty.
 */
#include "group_settings_update.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "scope.h"

#include "chatkit/client/channel.h"
#include "chatkit/core/error.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGroupSettingsUpdate, "korvi.groups.settings")

QCoro::Task<bool> updateChannelData(QPointer<chatkit::Channel> channel, chatkit::Json set, QStringList unset,
                                    QPointer<Scope> scope) {
    // A channel already destroyed gives false with no log and no snack bar.
    if (!channel)
        co_return false;
    QString why;
    try {
        co_await channel->updatePartial(std::move(set), std::move(unset));
        co_return true;
    } catch (const chatkit::ChatError &error) {
        // ChatError is caught first so its own message is used instead of what().
        why = error.message();
    } catch (const std::exception &error) {
        why = QString::fromUtf8(error.what());
    }
    reportFailedChange(scope, why);
    co_return false;
}

chatkit::Json keyValue(const std::string &key, chatkit::Json value) {
    chatkit::Json out = chatkit::Json::object();
    out[key] = std::move(value);
    return out;
}

void reportFailedChange(Scope *scope, const QString &why) {
    qCWarning(lcGroupSettingsUpdate) << "channel change failed:" << why;
    // Without a scope, or a scope without dialogs, the failure is only logged.
    Dialogs *dialogs = scope ? scope->dialogs() : nullptr;
    if (!dialogs)
        return;
    dialogs->showSnackBar(why.isEmpty() ? scope->texts().operationCouldNotBeCompleted() : why, 4);
}
