#pragma once
// Text inside XML or the notification servers' markup: & ' > < " escaped, and the
// characters XML 1.0 cannot carry (most control characters, lone surrogates, U+FFFE and
// U+FFFF) dropped, so any message makes a document the reader accepts.

#include <QString>

namespace platform {

QString escapeXmlText(const QString &text);

}  // namespace platform
