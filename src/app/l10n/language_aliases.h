#pragma once
// Replacement of deprecated language codes before a language is looked up.

#include <QString>

namespace l10n {

// The current code for a language code: "iw" gives "he", "in" gives "id", "aam" gives
// "aas", "eng" gives "en", "cmn" gives "zh". Codes not in the table come back unchanged.
// Expects a lower-case language subtag.
QString replaceDeprecatedLanguage(const QString &code);

}  // namespace l10n
