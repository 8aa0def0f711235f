/*
 * Implements the account form checks as small functions that each return a message or nothing. The
 * composite validators chain them through firstError, so the message of the first failing check is
 * the one shown.
 */
#include "validators.h"

#include <QRegularExpression>

namespace account {

namespace {

bool containsAny(const QString &text, QLatin1StringView characters) {
    for (const QChar c : text)
        if (characters.contains(c))
            return true;
    return false;
}

// Compares UTF-16 code units against an ASCII range, so accented or full-width letters and digits
// do not satisfy the uppercase, lowercase or digit rules.
bool containsInRange(const QString &text, char first, char last) {
    for (const QChar c : text)
        if (c.unicode() >= uchar(first) && c.unicode() <= uchar(last))
            return true;
    return false;
}

}  // namespace

FieldError requiredValidator(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("The field is required");
    return std::nullopt;
}

FieldError minLengthValidator(const QString &text, int length) {
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (text.size() < length)
        return QStringLiteral("The field must be at least %1 characters long").arg(length);
    return std::nullopt;
}

FieldError matchValidator(const QString &text, const QString &other) {
    if (text != other)
        return QStringLiteral("Not Match");
    return std::nullopt;
}

FieldError passwordValidator(const QString &typed) {
    // The trimmed text feeds every check. For example, "  Abcdef1! " trims to eight characters and
    // passes.
    const QString text = typed.trimmed();
    if (auto error = firstError(requiredValidator(text), minLengthValidator(text)))
        return error;
    if (!containsInRange(text, 'A', 'Z'))
        return QStringLiteral("This field must contain at least 1 uppercase letter");
    if (!containsInRange(text, 'a', 'z'))
        return QStringLiteral("This field must contain at least 1 lowercase letter");
    if (!containsInRange(text, '0', '9'))
        return QStringLiteral("This field must contain at least 1 numeric number");
    if (!containsAny(text, QLatin1StringView("!#$%^&*(),.?:{}|<>@\"")))
        return QStringLiteral("This field must contain at least 1 special character");
    return std::nullopt;
}

FieldError inputEmail(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^[a-zA-Z0-9.!#$%&'*+\-/=?^_`{|}~]+@[a-zA-Z0-9\-_]+(\.[a-zA-Z]+)*$)"));
    if (!form.match(text.trimmed()).hasMatch())
        return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

FieldError emailFieldValidator(const QString &text) {
    // requiredValidator sees the untrimmed text, so a field holding only blanks passes that check
    // and then fails the trimmed e-mail form.
    return firstError(requiredValidator(text), inputEmail(text));
}

FieldError confirmPasswordValidator(const QString &text, const QString &password) {
    // Unlike passwordValidator, nothing here is trimmed, so a confirmation with a trailing blank
    // fails to match a password given without one.
    return firstError(requiredValidator(text), minLengthValidator(text), matchValidator(text, password));
}

}  // namespace account
