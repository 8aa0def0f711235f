/*
 * Gives the phone field its country rows, the "+code" text of a region and the number formatted as
 * typed. Each call reads the platform phone-country table and formatter; nothing is kept between
 * calls.
 */
#include "phone_number_format.h"

#include "phone_numbers.h"

QVariantList PhoneNumberFormat::countries(const QString &filter) const {
    const QString wanted = filter.trimmed();
    QVariantList list;
    for (const platform::PhoneCountry &country : platform::phoneCountries()) {
        const QString code = QStringLiteral("+%1").arg(country.callingCode);
        // A row stays when the filter is empty, the name contains it, the region equals it, or
        // "+code" starts with it: "us" keeps region "US" and "Australia", and "+4" keeps "+44" but
        // "44" does not.
        if (!wanted.isEmpty() && !country.name.contains(wanted, Qt::CaseInsensitive) &&
            country.region.compare(wanted, Qt::CaseInsensitive) != 0 && !code.startsWith(wanted))
            continue;
        list.append(QVariantMap{{QStringLiteral("region"), country.region},
                                {QStringLiteral("name"), country.name},
                                {QStringLiteral("callingCode"), code}});
    }
    return list;
}

QString PhoneNumberFormat::callingCodeText(const QString &region) const {
    const int code = platform::phoneCountry(region).callingCode;
    // A zero calling code marks the region as unknown and yields empty text.
    return code ? QStringLiteral("+%1").arg(code) : QString();
}

QString PhoneNumberFormat::formatted(const QString &region, const QString &text) const {
    return platform::formatPhoneAsTyped(region, text);
}
