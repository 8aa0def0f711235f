/*
 * Builds the display address for an uploaded avatar from the upload address and a timestamp, and
 * strips addresses for messages.
 */
#include "avatar_address.h"

#include <QUrlQuery>

namespace account {

QString avatarTimeText(qint64 msecsSinceEpoch) {
    const qint64 seconds = msecsSinceEpoch / 1000;
    // The milliseconds are padded to three digits and their trailing zeros are then cut, keeping
    // at least one: 1700000007050 gives "050", then "05", then "1700000007.05".
    QString fraction = QStringLiteral("%1").arg(msecsSinceEpoch % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(seconds) + QLatin1Char('.') + fraction;
}

QString avatarAddress(const QUrl &uploadAddress, qint64 msecsSinceEpoch) {
    QUrl address = uploadAddress;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("time"), avatarTimeText(msecsSinceEpoch));
    // setQuery replaces the whole query, so the upload key is not copied into the shown address.
    address.setQuery(query);
    return address.toString(QUrl::FullyEncoded);
}

QString addressForMessages(const QUrl &address) {
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

}  // namespace account
