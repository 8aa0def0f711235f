// The account forms' checks: the password rule, the e-mail form, the other field checks,
// phone numbers (validity, E.164, as-you-type), and the avatar address's "time".

#include "avatar_address.h"
#include "phone_numbers.h"
#include "validators.h"

#include <QTest>

using account::FieldError;
// QTest::addColumn needs a registered meta-type, and otherFields_data uses FieldError as a column
// type.
Q_DECLARE_METATYPE(FieldError)

class AccountFormsTest : public QObject {
    Q_OBJECT

private slots:
    // An empty error column means the password passes. The checks run in a fixed order and the
    // first failing rule is reported, so "abc" gets the length error before any case rule. Text is
    // trimmed before counting. Uppercase means only A to Z, and only the listed characters count
    // as special, so a blank or a dash does not.
    void password_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");  // empty: passes
        QTest::newRow("empty") << "" << "The field is required";
        QTest::newRow("blanks only") << "        " << "The field is required";
        QTest::newRow("seven") << "Abc1!xy" << "The field must be at least 8 characters long";
        // Sent trimmed, so checked trimmed: a leading blank does not make up the eighth.
        QTest::newRow("seven after trimming") << " Abc1!xy" << "The field must be at least 8 characters long";
        QTest::newRow("no upper") << "abcd1!xy" << "This field must contain at least 1 uppercase letter";
        QTest::newRow("no lower") << "ABCD1!XY" << "This field must contain at least 1 lowercase letter";
        QTest::newRow("non-ASCII capitals are not A to Z") << "ÄÖÜd1!xy" << "This field must contain at least 1 uppercase letter";
        QTest::newRow("no digit") << "Abcd!xyz" << "This field must contain at least 1 numeric number";
        QTest::newRow("no special") << "Abcd1xyz" << "This field must contain at least 1 special character";
        QTest::newRow("blank is not special") << "Abcd 1xyz" << "This field must contain at least 1 special character";
        QTest::newRow("dash is not special") << "Abcd-1xyz" << "This field must contain at least 1 special character";
        QTest::newRow("order: length before case") << "abc" << "The field must be at least 8 characters long";
        // "Abcd1xyz" fails only the special-character rule, so each row proves that this one
        // character on its own satisfies it.
        for (const char *special : {"!", "#", "$", "%", "^", "&", "*", "(", ")", ",", ".", "?", ":", "{", "}",
                                    "|", "<", ">", "@", "\""})
            QTest::newRow(qPrintable(QStringLiteral("special %1").arg(QLatin1String(special))))
                << QStringLiteral("Abcd1xyz") + QLatin1String(special) << "";
    }
    void password() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // A passing password yields no error, and value_or maps that to the empty string the
        // column expects.
        QCOMPARE(account::passwordValidator(text).value_or(QString()), error);
    }

    // The address is trimmed before the check. A domain with no dot is accepted, but a digit in
    // the last group, an empty group, a second at sign or an inner blank are refused.
    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.com" << true;
        QTest::newRow("no dot after the name") << "a@b" << true;
        QTest::newRow("digit in the top level") << "a@b.c1" << false;
        QTest::newRow("trailing blank, checked trimmed") << "Ann@Example.org " << true;
        QTest::newRow("symbols in the local part") << "a.b+c!#$%&'*/=?^_`{|}~-@x-y_z.io" << true;
        QTest::newRow("no local part") << "@b.com" << false;
        QTest::newRow("two at signs") << "a@b@c.com" << false;
        QTest::newRow("empty group") << "a@b..com" << false;
        QTest::newRow("blank inside") << "a b@c.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // inputEmail returns a value only when it has an error to report, so no value means the
        // address is valid.
        QCOMPARE(!account::inputEmail(text).has_value(), valid);
    }

    // The validators run while the table is built, and each row stores the resulting FieldError.
    // The e-mail check tests for presence before form. The confirm check tests presence, then
    // length, then equality with the password.
    void otherFields_data() {
        QTest::addColumn<FieldError>("actual");
        QTest::addColumn<QString>("error");
        QTest::newRow("e-mail required first") << account::emailFieldValidator("") << "The field is required";
        QTest::newRow("e-mail form") << account::emailFieldValidator("x") << "Please enter a valid email";
        QTest::newRow("confirm required") << account::confirmPasswordValidator("", "Abcd1!xy") << "The field is required";
        QTest::newRow("confirm short") << account::confirmPasswordValidator("Abc", "Abc") << "The field must be at least 8 characters long";
        QTest::newRow("confirm differs") << account::confirmPasswordValidator("Abcd1!xz", "Abcd1!xy") << "Not Match";
        QTest::newRow("confirm equal") << account::confirmPasswordValidator("Abcd1!xy", "Abcd1!xy") << "";
    }
    void otherFields() {
        QFETCH(FieldError, actual);
        QFETCH(QString, error);
        QCOMPARE(actual.value_or(QString()), error);
    }

    // An empty number is valid and gives an empty E.164 form. A national number is read in the
    // given region with its trunk zero dropped, so "07400 123456" under GB gives +447400123456. A
    // number starting with + names its own country whatever the region.
    void phone_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("e164");
        QTest::newRow("empty passes, sends nothing") << "US" << "" << true << "";
        QTest::newRow("US national") << "US" << "213-234-5678" << true << "+12132345678";
        QTest::newRow("UK with trunk zero") << "GB" << "07400 123456" << true << "+447400123456";
        QTest::newRow("UK number under US") << "US" << "07400 123456" << false << "";
        QTest::newRow("international names its country") << "US" << "+44 7400 123456" << true << "+447400123456";
        QTest::newRow("too short") << "US" << "213" << false << "";
        QTest::newRow("letters") << "US" << "call me" << false << "";
        // Reserved for fiction, so not valid; its E.164 form is still the national significant
        // number after the country code, without the trunk zero.
        QTest::newRow("UK reserved range") << "GB" << "07700 900123" << false << "+447700900123";
        QTest::newRow("Germany") << "DE" << "030 123456" << true << "+4930123456";
    }
    void phone() {
        QFETCH(QString, region);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, e164);
        QCOMPARE(platform::isValidPhone(region, typed), valid);
        // Invalid rows with an empty e164 column have no expected form, so phoneE164 is compared
        // only when the number is valid or a form is given.
        if (valid || !e164.isEmpty())
            QCOMPARE(platform::phoneE164(region, typed), e164);
    }

    // Ten US digits are grouped as (213) 234-5678, while a partial entry is grouped with a dash.
    // Typed separators are dropped and the digits regrouped, and input with no digits shows
    // nothing.
    void phoneAsTyped_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("US whole") << "US" << "2132345678" << "(213) 234-5678";
        QTest::newRow("US partial") << "US" << "213234" << "213-234";
        QTest::newRow("separators dropped") << "US" << "213.234.5678" << "(213) 234-5678";
        QTest::newRow("UK") << "GB" << "07400123456" << "07400 123456";
        QTest::newRow("nothing") << "US" << "abc" << "";
    }
    void phoneAsTyped() {
        QFETCH(QString, region);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(platform::formatPhoneAsTyped(region, typed), shown);
    }

    void countries() {
        const auto &list = platform::phoneCountries();
        QVERIFY(list.size() > 200);
        QCOMPARE(platform::phoneCountry("US").callingCode, 1);
        QCOMPARE(platform::phoneCountry("US").name, QStringLiteral("United States"));
        QCOMPARE(platform::phoneCountry("GB").callingCode, 44);
        // An unknown region code gives calling code 0 instead of failing.
        QCOMPARE(platform::phoneCountry("XX").callingCode, 0);
    }

    // Milliseconds become seconds, a point, and the millisecond part with trailing zeros trimmed
    // but at least one digit kept. For example 7000 gives ".0", 7120 gives ".12", and 7005 keeps
    // its leading zeros as ".005".
    void avatarTime_data() {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << qint64(1700000007000) << "1700000007.0";
        QTest::newRow("hundreds") << qint64(1700000007100) << "1700000007.1";
        QTest::newRow("tens") << qint64(1700000007120) << "1700000007.12";
        QTest::newRow("leading zeros kept") << qint64(1700000007005) << "1700000007.005";
        QTest::newRow("all three") << qint64(1700000007999) << "1700000007.999";
    }
    void avatarTime() {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        QCOMPARE(account::avatarTimeText(msecs), text);
    }

    // The upload query (key and x) is replaced by a single time parameter in the shown address.
    // The address used for messages drops the query altogether.
    void avatarAddressDropsTheUploadKey() {
        const QUrl upload(QStringLiteral("https://files.example/avatars/7-abc.png?key=SECRET&x=1"));
        const QString shown = account::avatarAddress(upload, 1700000007120);
        QCOMPARE(shown, QStringLiteral("https://files.example/avatars/7-abc.png?time=1700000007.12"));
        QCOMPARE(account::addressForMessages(upload), QStringLiteral("https://files.example/avatars/7-abc.png"));
    }
};

QTEST_GUILESS_MAIN(AccountFormsTest)
#include "tst_account_forms.moc"
