#pragma once
// The address a new avatar is shown from: the upload address with its query (which holds
// the upload key) replaced by one "time" parameter, so that no image cache serves the old
// picture and the key never leaves the upload.

#include <QString>
#include <QUrl>

namespace account {

// Seconds since 1970 (UTC), a point, and the milliseconds as a fraction without trailing
// zeros, "0" when there are none: 1700000007000 -> "1700000007.0", ...7120 -> "...7.12".
QString avatarTimeText(qint64 msecsSinceEpoch);
// `uploadAddress` with its query replaced by "time=<avatarTimeText>".
QString avatarAddress(const QUrl &uploadAddress, qint64 msecsSinceEpoch);
// The address without its query, for messages (the query carries the upload key).
QString addressForMessages(const QUrl &address);

}  // namespace account
