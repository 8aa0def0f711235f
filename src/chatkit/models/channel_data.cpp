/*
 * Splits a cid at its first colon: "a:b:c" gives "a" and "b:c", while a missing or leading colon
 * gives two empty parts.
 */
#include "chatkit/models/channel_data.h"

namespace chatkit {

std::pair<QString, QString> splitCid(const QString &cid) {
    const qsizetype colon = cid.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    return {cid.left(colon), cid.mid(colon + 1)};
}

}  // namespace chatkit
