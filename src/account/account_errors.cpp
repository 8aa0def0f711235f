/*
 * Turns account-server failures into exceptions and reads user-facing messages back out of them.
 * JsonFailure keeps the server's JSON body and uses its "message" string as its exception text,
 * falling back to a fixed sentence. The free functions rethrow a stored exception to find a
 * JsonFailure, and answerMessage also accepts a DecodeError whose answer carries a message.
 */
#include "account_errors.h"

namespace account {

namespace {

// A body that is not an object, or a value that is not a string such as {"message": 5}, gives
// nothing.
std::optional<QString> textOf(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::string describe(const Json &body) {
    if (auto message = textOf(body, "message"))
        return message->toStdString();
    return "the account server refused the request";
}

}  // namespace

JsonFailure::JsonFailure(Json body) : AccountError(describe(body)), m_body(std::move(body)) {}

JsonFailure JsonFailure::withMessage(const QString &message) {
    return JsonFailure(Json{{"message", message.toStdString()}});
}

std::optional<QString> JsonFailure::message() const {
    return textOf(m_body, "message");
}

std::optional<QString> JsonFailure::key() const {
    return textOf(m_body, "key");
}

NetworkError::NetworkError(QNetworkReply::NetworkError code, const QString &detail)
    : AccountError(detail.toStdString()), m_code(code) {}

std::optional<QString> failureMessage(const std::exception &error) {
    if (const auto *failure = dynamic_cast<const JsonFailure *>(&error))
        return failure->message();
    return std::nullopt;
}

// The exception is rethrown to test its type. Exceptions not derived from std::exception give
// nothing.
std::optional<QString> failureMessage(const std::exception_ptr &error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureMessage(e);
    } catch (...) {
        return std::nullopt;
    }
}

// A JsonFailure's message comes first. Otherwise the "message" string inside a DecodeError's
// answer is used, and any other exception type gives nothing.
std::optional<QString> answerMessage(const std::exception_ptr &error) {
    if (std::optional<QString> message = failureMessage(error))
        return message;
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DecodeError &e) {
        const auto it = e.answer().is_object() ? e.answer().find("message") : e.answer().end();
        if (it != e.answer().end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace account
