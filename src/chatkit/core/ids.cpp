/*
 * Makes random UUID texts and message ids of the form user id, dash, UUID.
 */
#include "chatkit/core/ids.h"

#include <QUuid>

namespace chatkit {

QString randomUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString newMessageId(const QString &userId) {
    return userId + QLatin1Char('-') + randomUuid();
}

}  // namespace chatkit
