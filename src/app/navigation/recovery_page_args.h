#pragma once
// The arguments of the password-recovery pages.

#include <QMetaType>
#include <QString>

// "/verify_phone": the SMS verification's id and the phone number in E.164 form.
struct VerifyPhonePageArgs {
    QString sid;
    QString phone;
};
Q_DECLARE_METATYPE(VerifyPhonePageArgs)

// "/reset_password": the token that allows the change and the route to return to after it
// ("/login_page" after a recovery, "/profile_page" for a change from the profile).
struct ResetPasswordPageArgs {
    QString token;
    QString returnRoute;
};
Q_DECLARE_METATYPE(ResetPasswordPageArgs)
