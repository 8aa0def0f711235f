#pragma once
// Phone numbers as the account server keeps them: checked for the country the member
// picked, formatted as typed, and sent in E.164 form ("+", country code, national
// significant number). An empty number is no number, and passes.

#include <QList>
#include <QString>

namespace platform {

struct PhoneCountry {
    QString region;  // ISO 3166 code, "US"
    QString name;    // "United States"
    int callingCode = 0;
};

// Every country the phone-number data knows, sorted by name.
const QList<PhoneCountry> &phoneCountries();
// The country of `region`, or none (calling code 0) when unknown.
PhoneCountry phoneCountry(const QString &region);

// The number formatted as the country writes it, digit by digit as typed; characters
// other than digits and a leading "+" are dropped.
QString formatPhoneAsTyped(const QString &region, const QString &text);
// True when the text is empty or a valid number for `region` (a number starting with "+"
// names its own country and must be valid there).
bool isValidPhone(const QString &region, const QString &text);
// "+447400123456" for region "GB" and "07400 123456"; empty for an empty or unreadable text.
QString phoneE164(const QString &region, const QString &text);

}  // namespace platform
