#pragma once
// The text tables of AppLocalizations, one per language, key to text.

#include <QStringView>

#include <span>

namespace l10n {

struct LocalizedText {
    const char *key;
    const char16_t *text;
};

extern const std::span<const LocalizedText> kEnglishTexts;
extern const std::span<const LocalizedText> kChineseTexts;

}  // namespace l10n
