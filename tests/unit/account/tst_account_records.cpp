// The account records and the pieces of the wire format around them: round trips of
// every record, the decoding rules and refusals, equality and hash, the reading of a
// body-as-text answer and form encoding.

#include "account_errors.h"
#include "auth_service.h"
#include "responses.h"
#include "user.h"
#include "user_response.h"

#include <QSet>
#include <QTest>

using account::Json;

namespace {

// Goes through std::string so the test bytes reach Json::parse as they are, without any Qt text
// decoding in between.
Json parse(const QByteArray &text) {
    return Json::parse(text.toStdString());
}

// Turns a Json value back into bytes so that written records can be compared byte for byte with
// the expected text, key order included.
QByteArray dump(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// A complete record as the account server sends it, keys in the written order.
const QByteArray kFullUser = R"({"feedFileToken":"ffT","token":"tok","fT":"feed","cT":"chat","username":"alice",)"
                             R"("phone":"+12135550100","email":"alice@x.test","firstname":"Alice","lastname":"N",)"
                             R"("preferences":[{"option":"lang","selection":2}],)"
                             R"("serviceList":[{"resetQuota":5,"portfolioIds":[1,2],"strategy":"s","active":true,)"
                             R"("activeUntil":"2030-01-01","serviceId":9}],"userId":10000101})";

// Builds the smallest object User accepts, since both lists are required. For example
// withKeys(R"("userId":1)") gives {"preferences":[],"serviceList":[],"userId":1}. An empty
// argument adds no comma, giving {"preferences":[],"serviceList":[]}.
QByteArray withKeys(const QByteArray &extra) {
    return R"({"preferences":[],"serviceList":[])" + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// The same record as toJson writes it when only the given keys are set.
QByteArray written(const QByteArray &fT, const QByteArray &userId, const QByteArray &tail = {}) {
    // fT and userId are spliced in as raw JSON, so callers pass "null" or a quoted string. tail
    // goes after userId, where deactivate_at appears only when it is set. For example
    // written(R"("f")", "7") ends with "fT":"f" in its place and "userId":7}.
    return R"({"feedFileToken":null,"token":null,"fT":)" + fT +
           R"(,"cT":null,"username":null,"phone":null,"email":null,"firstname":null,"lastname":null,)"
           R"("preferences":[],"serviceList":[],"userId":)" + userId + tail + "}";
}

// Runs `decode` and returns what it raised: "DecodeError: ...", "NotJsonError: ..." or "".
template <typename F>
QString raised(F decode) {
    // Only the two account decode errors are caught; any other exception escapes and fails the
    // test slot. An empty result means decode() returned normally, so a prefix check against a
    // non-empty expected error then fails.
    try {
        decode();
    } catch (const account::DecodeError &e) {
        return QStringLiteral("DecodeError: ") + QString::fromUtf8(e.what());
    } catch (const account::NotJsonError &e) {
        return QStringLiteral("NotJsonError: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Decodes `json` as the named response record and writes it back.
Json decodeAndWrite(const QString &record, const Json &json) {
    // Dispatches on the record name taken from the data column, and returns toJson so the caller
    // can compare the written form.
    if (record == QLatin1String("ForgetPassword"))
        return account::ForgetPasswordResponse::fromJson(json).toJson();
    if (record == QLatin1String("VerifyCode"))
        return account::VerifyCodeResponse::fromJson(json).toJson();
    if (record == QLatin1String("UpdatePassword"))
        return account::UpdatePasswordResponse::fromJson(json).toJson();
    if (record == QLatin1String("UpdateUser"))
        return account::UpdateUserResponse::fromJson(json).toJson();
    // qFatal does not return, so a misspelt record name in a data row aborts the run instead of
    // falling off the end of the function.
    qFatal("unknown record");
}

}  // namespace

// Each *_data slot fills a table and QTest runs the slot of the same name once per row, reading
// that row's columns through QFETCH.
class AccountRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Covers how decoding normalises its input. fT falls back to feedToken when fT is missing or
    // null, but fT wins when both are present. userId truncates towards zero, so 123.9 becomes 123
    // and -5.7 becomes -5. deactivate_at is written with six fraction digits, and a time with an
    // offset is converted to UTC, so 10:20:30+02:00 becomes 08:20:30.000000Z. A time with no zone
    // stays local and gets no Z.
    void userRoundTrip_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // The complete record comes back identical, so toJson writes keys in exactly the order
        // kFullUser uses.
        QTest::newRow("complete record, keys kept in order") << kFullUser << kFullUser;
        // The unknown "role" key is not kept, and every absent text field is written as null
        // rather than left out.
        QTest::newRow("keys in another order, unknown keys dropped")
            << QByteArray(R"({"userId":7,"role":"admin","serviceList":[],"fT":"f","preferences":[]})")
            << written(R"("f")", "7");
        QTest::newRow("feedToken read when fT is missing, written as fT")
            << withKeys(R"("feedToken":"legacy","userId":1)") << written(R"("legacy")", "1");
        QTest::newRow("feedToken read when fT is null")
            << withKeys(R"("fT":null,"feedToken":"legacy","userId":1)") << written(R"("legacy")", "1");
        QTest::newRow("fT wins over feedToken")
            << withKeys(R"("fT":"new","feedToken":"legacy","userId":1)") << written(R"("new")", "1");
        QTest::newRow("userId 123.0 is 123") << withKeys(R"("userId":123.0)") << written("null", "123");
        QTest::newRow("userId 123.9 truncates") << withKeys(R"("userId":123.9)") << written("null", "123");
        QTest::newRow("negative userId truncates towards zero")
            << withKeys(R"("userId":-5.7)") << written("null", "-5");
        // With deactivate_at unset the key is left out entirely, unlike the other absent fields,
        // which are written as null.
        QTest::newRow("nothing set: nulls, no deactivate_at") << withKeys({}) << written("null", "null");
        QTest::newRow("deactivate_at in UTC")
            << withKeys(R"("deactivate_at":"2024-05-01T10:20:30.123Z")")
            << written("null", "null", R"(,"deactivate_at":"2024-05-01T10:20:30.123000Z")");
        QTest::newRow("deactivate_at with an offset is written in UTC")
            << withKeys(R"("deactivate_at":"2024-05-01T10:20:30+02:00")")
            << written("null", "null", R"(,"deactivate_at":"2024-05-01T08:20:30.000000Z")");
        QTest::newRow("local deactivate_at stays local")
            << withKeys(R"("deactivate_at":"2024-05-01T10:20:30.5")")
            << written("null", "null", R"(,"deactivate_at":"2024-05-01T10:20:30.500000")");
        // Nested records also truncate numbers: selection 2.0 gives 2 and portfolio id 2.5 gives
        // 2. Their absent fields are written as null, while portfolioIds itself is required (see
        // userRejects).
        QTest::newRow("whole numbers in the lists truncate")
            << QByteArray(R"({"preferences":[{"selection":2.0}],"serviceList":[{"portfolioIds":[1,2.5]}]})")
            << QByteArray(R"({"feedFileToken":null,"token":null,"fT":null,"cT":null,"username":null,"phone":null,)"
                          R"("email":null,"firstname":null,"lastname":null,)"
                          R"("preferences":[{"option":null,"selection":2}],)"
                          R"("serviceList":[{"resetQuota":null,"portfolioIds":[1,2],"strategy":null,)"
                          R"("active":null,"activeUntil":null,"serviceId":null}],"userId":null})");
    }
    // Decodes the row's input, compares the written bytes, then reads that output back.
    // deactivateAt is compared on its own because User equality ignores it, so QCOMPARE(again,
    // user) alone would not catch a lost or shifted date.
    void userRoundTrip() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        const account::User user = account::User::fromJsonString(QString::fromUtf8(input));
        QCOMPARE(user.toJsonString().toUtf8(), output);
        // What was written reads back as the same record.
        const account::User again = account::User::fromJsonString(user.toJsonString());
        QCOMPARE(again, user);
        QCOMPARE(again.deactivateAt, user.deactivateAt);
    }

    // A whole-valued userId such as 123.0 gives "123", not "123.0", and a missing userId gives an
    // empty string.
    void userStreamIdIsDecimal() {
        QCOMPARE(account::User::fromJson(parse(withKeys(R"("userId":123.0)"))).streamUserId(), QStringLiteral("123"));
        QCOMPARE(account::User::fromJson(parse(withKeys({}))).streamUserId(), QString());
    }

    // error is a prefix checked with startsWith, so the real message may carry more text after it.
    // Errors inside nested records name their own type (Preference, Service), not User.
    void userRejects_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        // Broken syntax is a NotJsonError; well-formed JSON of the wrong shape is a DecodeError.
        QTest::newRow("not JSON") << QByteArray("{\"userId\": ") << "NotJsonError: The account record is not JSON";
        QTest::newRow("not an object") << QByteArray("[]") << "DecodeError: User: expected a JSON object";
        QTest::newRow("no preferences") << QByteArray(R"({"serviceList":[]})")
                                        << R"(DecodeError: User: "preferences" is missing)";
        QTest::newRow("no serviceList") << QByteArray(R"({"preferences":[]})")
                                        << R"(DecodeError: User: "serviceList" is missing)";
        QTest::newRow("null preferences") << QByteArray(R"({"preferences":null,"serviceList":[]})")
                                          << R"(DecodeError: User: "preferences" must be a list, got null)";
        QTest::newRow("userId as text") << withKeys(R"("userId":"123")")
                                        << R"(DecodeError: User: "userId" must be a number, got text)";
        QTest::newRow("userId out of range") << withKeys(R"("userId":1e300)")
                                             << R"(DecodeError: User: "userId" is out of range)";
        // 2^63 is a whole number and is still refused as out of range, just like 1e300.
        QTest::newRow("userId above 2^63") << withKeys(R"("userId":9223372036854775808)")
                                           << R"(DecodeError: User: "userId" is out of range)";
        QTest::newRow("username as a number") << withKeys(R"("username":5)")
                                              << R"(DecodeError: User: "username" must be text, got a number)";
        QTest::newRow("deactivate_at not a date") << withKeys(R"("deactivate_at":"yesterday")")
                                                  << R"(DecodeError: User: "deactivate_at" is not an ISO-8601 date-time)";
        // The date is checked against the calendar, not only against the pattern: February 30 is
        // refused.
        QTest::newRow("deactivate_at not a real day") << withKeys(R"("deactivate_at":"2024-02-30T00:00:00")")
                                                      << R"(DecodeError: User: "deactivate_at" is not an ISO-8601 date-time)";
        QTest::newRow("preference not an object") << QByteArray(R"({"preferences":[3],"serviceList":[]})")
                                                  << "DecodeError: Preference: expected a JSON object";
        QTest::newRow("service without portfolioIds") << QByteArray(R"({"preferences":[],"serviceList":[{}]})")
                                                      << R"(DecodeError: Service: "portfolioIds" is missing)";
        QTest::newRow("portfolio id as text")
            << QByteArray(R"({"preferences":[],"serviceList":[{"portfolioIds":["1"]}]})")
            << R"(DecodeError: Service: "portfolioIds" must be a number, got text)";
    }
    void userRejects() {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        // The decoded record is thrown away; only what raised() reports matters here.
        const QString got = raised([&] { account::User::fromJsonString(QString::fromUtf8(input)); });
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    // A copy that differs only in deactivateAt must compare equal and hash equal under both qHash
    // and std::hash. Each of the thirteen variants below changes exactly one other field and must
    // compare unequal.
    void userEqualityIgnoresDeactivateAtOnly() {
        const account::User base = account::User::fromJson(parse(kFullUser));
        account::User deleted = base;
        deleted.deactivateAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(deleted, base);
        QCOMPARE(qHash(deleted), qHash(base));
        QCOMPARE(std::hash<account::User>()(deleted), std::hash<account::User>()(base));

        // variants[0] is base itself, which is why the checking loop starts at index 1.
        QList<account::User> variants{base};
        auto vary = [&](auto change) {
            account::User user = base;
            change(user);
            variants << user;
        };
        vary([](account::User &u) { u.feedFileToken.reset(); });
        vary([](account::User &u) { u.token = QStringLiteral("other"); });
        vary([](account::User &u) { u.feedToken.reset(); });
        vary([](account::User &u) { u.chatToken = QString(); });  // empty is not absent
        vary([](account::User &u) { u.username = QStringLiteral("bob"); });
        vary([](account::User &u) { u.phone.reset(); });
        vary([](account::User &u) { u.email.reset(); });
        vary([](account::User &u) { u.firstname.reset(); });
        vary([](account::User &u) { u.lastname.reset(); });
        // Index 0 exists because kFullUser holds one preference and one service.
        vary([](account::User &u) { u.preferences[0].selection = 3; });
        vary([](account::User &u) { u.serviceList[0].portfolioIds.append(3); });
        vary([](account::User &u) { u.serviceList[0].active = false; });
        vary([](account::User &u) { u.userId = 1; });
        for (qsizetype i = 1; i < variants.size(); ++i)
            QVERIFY2(variants[i] != base, qPrintable(QStringLiteral("variant %1").arg(i)));
        // Every variant is distinct, also for hashing containers.
        QCOMPARE(QSet<account::User>(variants.begin(), variants.end()).size(), variants.size());
    }

    // An empty output column means decoding must fail. In that case error is the expected message
    // after the "DecodeError: " prefix. toJson writes its own key order: the input
    // {"sid","message","success"} comes out as success, message, sid. Optional fields that are
    // absent (token, message, user) are written as null.
    void responseRoundTrip_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");  // empty: the decoding fails
        QTest::addColumn<QString>("error");
        QTest::newRow("sms sent") << "ForgetPassword" << QByteArray(R"({"sid":"VE1","message":"sent","success":true})")
                                  << QByteArray(R"({"success":true,"message":"sent","sid":"VE1"})") << QString();
        QTest::newRow("sms without sid") << "ForgetPassword" << QByteArray(R"({"success":true,"message":"sent"})")
                                         << QByteArray() << R"(ForgetPasswordResponse: "sid" is missing)";
        // A null message is refused here, whereas UpdatePassword accepts an absent message and
        // writes it as null.
        QTest::newRow("sms with null message") << "ForgetPassword"
                                               << QByteArray(R"({"success":false,"message":null,"sid":""})")
                                               << QByteArray() << R"(ForgetPasswordResponse: "message" must be text)";
        QTest::newRow("verified with token") << "VerifyCode" << QByteArray(R"({"success":true,"message":"ok","token":"t"})")
                                             << QByteArray(R"({"success":true,"message":"ok","token":"t"})") << QString();
        QTest::newRow("verify refused, no token") << "VerifyCode" << QByteArray(R"({"success":false,"message":"wrong"})")
                                                  << QByteArray(R"({"success":false,"message":"wrong","token":null})")
                                                  << QString();
        QTest::newRow("verify success as text") << "VerifyCode" << QByteArray(R"({"success":"true","message":"ok"})")
                                                << QByteArray() << R"(VerifyCodeResponse: "success" must be a truth value)";
        QTest::newRow("password updated, no message") << "UpdatePassword" << QByteArray(R"({"success":true})")
                                                      << QByteArray(R"({"success":true,"message":null,"user":null})")
                                                      << QString();
        QTest::newRow("password updated with record")
            << "UpdatePassword" << QByteArray(R"({"success":true,"message":"ok","user":)" + kFullUser + "}")
            << QByteArray(R"({"success":true,"message":"ok","user":)" + kFullUser + "}") << QString();
        // An error in the nested User surfaces with User's own prefix, not
        // UpdatePasswordResponse's.
        QTest::newRow("password record without lists")
            << "UpdatePassword" << QByteArray(R"({"success":true,"user":{"userId":1}})") << QByteArray()
            << R"(User: "preferences" is missing)";
        QTest::newRow("profile refused with key")
            << "UpdateUser" << QByteArray(R"({"success":false,"message":"taken","key":"username"})")
            << QByteArray(R"({"success":false,"message":"taken","key":"username","user":null})") << QString();
        QTest::newRow("profile without success") << "UpdateUser" << QByteArray(R"({"message":"?"})") << QByteArray()
                                                 << R"(UpdateUserResponse: "success" is missing)";
    }
    // A failing row only checks the error prefix. A passing row decodes its input, then decodes
    // the written output again, to show the written form reads back to itself unchanged.
    void responseRoundTrip() {
        QFETCH(QString, record);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(QString, error);
        if (output.isEmpty()) {
            const QString got = raised([&] { decodeAndWrite(record, parse(input)); });
            QVERIFY2(got.startsWith(QStringLiteral("DecodeError: ") + error), qPrintable(got));
            return;
        }
        QCOMPARE(dump(decodeAndWrite(record, parse(input))), output);
        QCOMPARE(dump(decodeAndWrite(record, parse(output))), output);
    }

    // "-" stands for no value, because the test compares value_or("-"). A missing "success" key
    // counts as success. "success":false is a JsonFailure, whose message is kept only when it is
    // text. Bodies that are not JSON, including an empty body, are NotJsonError. A list, a success
    // without a user, or a user without the two lists are DecodeError.
    void readUserResponse_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("username");  // the record read, or
        QTest::addColumn<QString>("failure");   // "JsonFailure", "NotJsonError" or "DecodeError"
        QTest::addColumn<QString>("message");   // failureMessage() of the failure ("-": none)
        QTest::addColumn<QString>("key");
        const QByteArray user = R"({"username":"alice","preferences":[],"serviceList":[]})";
        QTest::newRow("success") << QByteArray(R"({"success":true,"user":)" + user + "}") << "alice" << QString()
                                 << QString() << QString();
        QTest::newRow("no success key counts as success")
            << QByteArray(R"({"user":)" + user + "}") << "alice" << QString() << QString() << QString();
        QTest::newRow("refused sign-up") << QByteArray(R"({"success":false,"message":"Username is already taken","key":"username"})")
                                         << QString() << "JsonFailure" << "Username is already taken" << "username";
        QTest::newRow("refusal without message") << QByteArray(R"({"success":false})") << QString() << "JsonFailure"
                                                 << "-" << "-";
        QTest::newRow("refusal with a non-text message") << QByteArray(R"({"success":false,"message":{"a":1}})")
                                                         << QString() << "JsonFailure" << "-" << "-";
        QTest::newRow("html body") << QByteArray("<html>502</html>") << QString() << "NotJsonError" << "-" << "-";
        QTest::newRow("empty body") << QByteArray() << QString() << "NotJsonError" << "-" << "-";
        QTest::newRow("a list") << QByteArray("[1]") << QString() << "DecodeError" << "-" << "-";
        QTest::newRow("success without user") << QByteArray(R"({"success":true})") << QString() << "DecodeError"
                                              << "-" << "-";
        QTest::newRow("user without lists") << QByteArray(R"({"user":{"username":"a"}})") << QString() << "DecodeError"
                                            << "-" << "-";
    }
    // On success the failure column must be empty. On failure the error is caught as AccountError
    // and classified with dynamic_cast, so an unexpected type shows up as "other".
    void readUserResponse() {
        QFETCH(QByteArray, body);
        QFETCH(QString, username);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(QString, key);
        try {
            const account::User user = account::readUserResponse(QString::fromUtf8(body));
            QVERIFY2(failure.isEmpty(), "expected a failure");
            QCOMPARE(user.username, username);
        } catch (const account::AccountError &error) {
            const char *kind = dynamic_cast<const account::JsonFailure *>(&error)    ? "JsonFailure"
                               : dynamic_cast<const account::NotJsonError *>(&error) ? "NotJsonError"
                               : dynamic_cast<const account::DecodeError *>(&error)  ? "DecodeError"
                                                                                      : "other";
            QCOMPARE(QString::fromLatin1(kind), failure);
            QCOMPARE(account::failureMessage(error).value_or(QStringLiteral("-")), message);
            // Both failureMessage overloads, on the error object and on the exception currently
            // being handled, must give the same answer.
            QCOMPARE(account::failureMessage(std::current_exception()).value_or(QStringLiteral("-")), message);
            if (const auto *refusal = dynamic_cast<const account::JsonFailure *>(&error)) {
                QCOMPARE(refusal->key().value_or(QStringLiteral("-")), key);
                // The refusal keeps the decoded answer. Redumping it matches the row's bytes only
                // because those bodies are written compactly and in the key order dump gives back.
                QCOMPARE(dump(refusal->body()), body);  // the decoded answer itself
            }
        }
    }

    // withMessage builds a refusal that holds just a message, and what() returns that same text. A
    // network error, a plain runtime_error, a thrown int and a null exception_ptr all give no
    // message.
    void failureMessageOfOtherErrors() {
        const account::JsonFailure deleted = account::JsonFailure::withMessage(QStringLiteral("account has been deleted"));
        QCOMPARE(account::failureMessage(deleted), QStringLiteral("account has been deleted"));
        QCOMPARE(QString::fromUtf8(deleted.what()), QStringLiteral("account has been deleted"));
        QCOMPARE(account::failureMessage(account::NetworkError(QNetworkReply::ConnectionRefusedError, QStringLiteral("x"))),
                 std::nullopt);
        QCOMPARE(account::failureMessage(std::runtime_error("boom")), std::nullopt);
        QCOMPARE(account::failureMessage(std::make_exception_ptr(42)), std::nullopt);
        QCOMPARE(account::failureMessage(std::exception_ptr()), std::nullopt);
    }

    // A blank becomes '+'. '&', '=', '+' and '%' are percent-escaped in capitals, while '~' is
    // kept. Non-ASCII text is escaped one UTF-8 byte at a time, so the CJK character gives three
    // escapes and ë gives two.
    void formEncoding_data() {
        QTest::addColumn<QStringList>("pairs");  // key, value, key, value, ...
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty value") << QStringList{"player_id", ""} << QByteArray("player_id=");
        QTest::newRow("two fields") << QStringList{"username", "alice", "password", "pw"}
                                    << QByteArray("username=alice&password=pw");
        QTest::newRow("separators and blanks") << QStringList{"a b", "x&y=z+1% ~"} << QByteArray("a+b=x%26y%3Dz%2B1%25+~");
        QTest::newRow("UTF-8") << QStringList{"lastname", "王 Zoë"} << QByteArray("lastname=%E7%8E%8B+Zo%C3%AB");
    }
    void formEncoding() {
        QFETCH(QStringList, pairs);
        QFETCH(QByteArray, encoded);
        QList<QPair<QString, QString>> fields;
        // Pairs are read in order. With an odd count the last key has no value, and the i + 1
        // bound drops it.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            fields.append({pairs[i], pairs[i + 1]});
        QCOMPARE(account::formEncode(fields), encoded);
    }
};

QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "tst_account_records.moc"
