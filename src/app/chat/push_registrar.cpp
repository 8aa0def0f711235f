/*
 * Fails every registration at once with the missing-default-app message.
 */
#include "chat/push_registrar.h"

QCoro::Task<QString> FirebasePushRegistrar::registerDevice() {
    throw PushRegistrationError(noDefaultApp);
    co_return QString();
}
