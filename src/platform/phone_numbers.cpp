/*
 * Wraps libphonenumber's shared utility for choosing a country, formatting while typing, checking
 * and producing E.164 output. parse trims the text and reads it against a region, which matters
 * only for numbers without a leading "+"; validity and E.164 both go through it. The country list
 * is built once from the library's supported regions, named through QLocale and sorted by name,
 * and phoneCountry searches that list.
 */
#include "phone_numbers.h"

#include <QLocale>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <memory>
#include <set>

namespace platform {

namespace {

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil &util() {
    return *PhoneNumberUtil::GetInstance();
}

std::optional<PhoneNumber> parse(const QString &region, const QString &text) {
    const QString trimmed = text.trimmed();
    // Blank text is no number, so callers get nullopt rather than a parse error.
    if (trimmed.isEmpty())
        return std::nullopt;
    PhoneNumber number;
    if (util().Parse(trimmed.toStdString(), region.toStdString(), &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    return number;
}

}  // namespace

const QList<PhoneCountry> &phoneCountries() {
    static const QList<PhoneCountry> countries = [] {
        std::set<std::string> regions;
        util().GetSupportedRegions(&regions);
        QList<PhoneCountry> list;
        for (const std::string &code : regions) {
            const QString region = QString::fromStdString(code);
            const QLocale::Territory territory = QLocale::codeToTerritory(region);
            // A region that QLocale does not know keeps its code as its name.
            const QString name = territory == QLocale::AnyTerritory ? region : QLocale::territoryToString(territory);
            list.append({region, name, util().GetCountryCodeForRegion(code)});
        }
        // localeAwareCompare orders the names as the current locale does.
        std::sort(list.begin(), list.end(), [](const PhoneCountry &a, const PhoneCountry &b) {
            return QString::localeAwareCompare(a.name, b.name) < 0;
        });
        return list;
    }();
    return countries;
}

PhoneCountry phoneCountry(const QString &region) {
    // Linear search; an unknown region gives a default with calling code 0.
    for (const PhoneCountry &country : phoneCountries())
        if (country.region == region)
            return country;
    return {};
}

QString formatPhoneAsTyped(const QString &region, const QString &text) {
    std::unique_ptr<AsYouTypeFormatter> formatter(util().GetAsYouTypeFormatter(region.toStdString()));
    std::string result;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A "+" counts only before any accepted character; a later one is dropped like a space.
        const bool leadingPlus = c == QLatin1Char('+') && !any;
        if (!c.isDigit() && !leadingPlus)
            continue;
        // QChar::isDigit is also true for digits of other scripts, such as Arabic-Indic ones; only
        // ASCII digits reach the formatter.
        if (c.isDigit() && c.unicode() > 0x7f)
            continue;  // other scripts' digits are not phone digits here
        formatter->InputDigit(c.unicode(), &result);
        any = true;
    }
    // When no character was accepted, the result is an empty text rather than the formatter's
    // output.
    return any ? QString::fromStdString(result) : QString();
}

bool isValidPhone(const QString &region, const QString &text) {
    if (text.trimmed().isEmpty())
        return true;
    const std::optional<PhoneNumber> number = parse(region, text);
    if (!number)
        return false;
    if (text.trimmed().startsWith(QLatin1Char('+')))
        return util().IsValidNumber(*number);
    return util().IsValidNumberForRegion(*number, region.toStdString());
}

QString phoneE164(const QString &region, const QString &text) {
    const std::optional<PhoneNumber> number = parse(region, text);
    if (!number)
        return {};
    std::string national;
    util().GetNationalSignificantNumber(*number, &national);
    // For region GB and "07400 123456", country code 44 and the national significant number
    // 7400123456, which drops the trunk 0, give "+447400123456".
    return QStringLiteral("+%1%2").arg(number->country_code()).arg(QString::fromStdString(national));
}

}  // namespace platform
