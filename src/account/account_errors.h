#pragma once
// What account-server operations and record decoding raise.
//
// Every error derives from AccountError. The kinds a caller tells apart:
// - JsonFailure: a failure described by a JSON object. The account server answers a
//   refused request with {"success": false, "message": ..., "key": ...}; that decoded
//   object is carried unchanged. Callers raise one themselves for failures of the same
//   shape, e.g. JsonFailure::withMessage("account has been deleted").
// - NetworkError: no HTTP answer arrived (refused connection, DNS, TLS, abort).
// - NotJsonError: the answer's body, or a stored record's text, is not JSON.
// - DecodeError: JSON that does not make the expected record (missing or mistyped key).
//
// The failure's message when it is a JSON object with a text message:
//
//     try { ... co_await auth.login(name, password) ... }
//     catch (const std::exception &error) {
//         const QString shown = account::failureMessage(error).value_or(fallbackText);
//     }
//
// failureMessage() gives the "message" only for a JsonFailure whose "message" is a JSON
// string; for every other error (network, not JSON, decoding, anything else) it gives
// nothing, and the caller shows its own localized text.

#include <QNetworkReply>
#include <QString>
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <stdexcept>

namespace account {

using Json = nlohmann::ordered_json;

class AccountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonFailure : public AccountError {
public:
    explicit JsonFailure(Json body);
    static JsonFailure withMessage(const QString &message);

    // The failure object as decoded (an object, possibly without "message").
    const Json &body() const { return m_body; }
    // "message" and "key" when present as JSON strings.
    std::optional<QString> message() const;
    std::optional<QString> key() const;

private:
    Json m_body;
};

class NetworkError : public AccountError {
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &detail);
    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

class NotJsonError : public AccountError {
public:
    using AccountError::AccountError;
};

class DecodeError : public AccountError {
public:
    using AccountError::AccountError;
    // A JSON answer that did not make the record, kept so that its "message" can be shown.
    DecodeError(const std::string &what, Json answer) : AccountError(what), m_answer(std::move(answer)) {}
    const Json &answer() const { return m_answer; }

private:
    Json m_answer;
};

// An upload answered with a status other than 2xx.
class UploadError : public AccountError {
public:
    explicit UploadError(const QString &message) : AccountError(message.toStdString()) {}
};

// The failure's "message" when the error is a JsonFailure whose "message" is text.
std::optional<QString> failureMessage(const std::exception &error);
std::optional<QString> failureMessage(const std::exception_ptr &error);

// failureMessage(), or else the text "message" of a JSON answer that did not decode (for
// example a recovery answer without "sid"): what the member is shown when the server said
// something, whatever the shape.
std::optional<QString> answerMessage(const std::exception_ptr &error);

}  // namespace account
