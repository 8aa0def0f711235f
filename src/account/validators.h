#pragma once
// The checks that the account forms run as the member types. Each gives the message shown
// under its field, or nothing when the text passes.

#include <QString>

#include <optional>

namespace account {

using FieldError = std::optional<QString>;

// Required, then at least 8 characters, an upper-case letter, a lower-case letter, a digit
// and one of ! # $ % ^ & * ( ) , . ? : { } | < > @ " — the first check that fails speaks.
// The text is checked as it is sent: without surrounding blanks.
FieldError passwordValidator(const QString &text);
// "The field is required".
FieldError requiredValidator(const QString &text);
// "The field must be at least 8 characters long".
FieldError minLengthValidator(const QString &text, int length = 8);
// "Not Match" unless both texts are equal.
FieldError matchValidator(const QString &text, const QString &other);
// "Please enter a valid email": local part, "@", a name, then "." groups of letters; the
// address is checked without surrounding blanks.
FieldError inputEmail(const QString &text);
// Required, then the e-mail form.
FieldError emailFieldValidator(const QString &text);
// Required, at least 8 characters, equal to `password`: the second password field.
FieldError confirmPasswordValidator(const QString &text, const QString &password);

// The first error of several checks.
template <typename... Errors>
FieldError firstError(const FieldError &first, const Errors &...rest) {
    if (first)
        return first;
    if constexpr (sizeof...(rest) > 0)
        return firstError(rest...);
    return std::nullopt;
}

}  // namespace account
