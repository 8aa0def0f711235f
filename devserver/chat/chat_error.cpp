/*
 * Builds the chat service's error responses. The three throw helpers raise a ChatError with a
 * fixed code and HTTP status. errorResponse turns a caught ChatError into a JSON body that carries
 * the same code, status and message. codeForStatus maps a bare HTTP status to a service code.
 */
#include "chat_error.h"

namespace dev::chat {

void throwInput(const QString &message) {
    throw ChatError(code::Input, 400, message);
}

void throwNotFound(const QString &message) {
    throw ChatError(code::NotFound, 404, message);
}

void throwNotAllowed(const QString &message) {
    throw ChatError(code::NotAllowed, 403, message);
}

Json errorBody(int code, int status, const QString &message) {
    return Json{{"code", code},
                {"message", message.toStdString()},
                {"StatusCode", status},
                {"duration", "0.00ms"},
                {"more_info", "https://getstream.io/chat/docs/api_errors_response"},
                {"details", Json::array()},
                {"exception_fields", Json::object()},
                {"unrecoverable", false}};
}

HttpResponse errorResponse(const ChatError &error) {
    return HttpResponse::json(error.status, errorBody(error.code, error.status, QString::fromUtf8(error.what())));
}

int codeForStatus(int status) {
    switch (status) {
    case 400: return code::Input;
    case 401: return code::Authentication;
    case 403: return code::NotAllowed;
    case 404: return code::NotFound;
    case 413: return code::PayloadTooBig;
    // Any status not listed above is sorted by range: 500 and above becomes Internal, and anything
    // lower (405, say) falls back to Input.
    default: return status >= 500 ? code::Internal : code::Input;
    }
}

}  // namespace dev::chat
