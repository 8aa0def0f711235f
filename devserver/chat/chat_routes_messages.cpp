// Message endpoints: send, get, full and partial update (and pins), delete, thread
// replies and reactions.

#include "chat_error.h"
#include "chat_filter.h"
#include "chat_input.h"
#include "chat_routes.h"

namespace dev::chat {

namespace {

const QString kMessage = QStringLiteral("/messages/([^/]+)");

// Builds the replies page from the query string. An absent limit gives 25, and a non-number or a
// value outside 0..300 is an input error: "abc" fails toInt, "301" fails the range, "0" passes.
// The id and created_at bounds are copied as given, empty when absent, and are not checked here.
MessagePage repliesPage(const Call &call) {
    MessagePage page;
    bool ok = true;
    const QString limit = call.query("limit");
    page.limit = limit.isEmpty() ? 25 : limit.toInt(&ok);
    if (!ok || page.limit < 0 || page.limit > 300)
        throwInput(QStringLiteral("GetReplies failed with error: \"limit must be between 0 and 300\""));
    page.idLt = call.query("id_lt");
    page.idLte = call.query("id_lte");
    page.idGt = call.query("id_gt");
    page.idGte = call.query("id_gte");
    page.idAround = call.query("id_around");
    page.createdBefore = call.query("created_at_before");
    page.createdAfter = call.query("created_at_after");
    return page;
}

}  // namespace

void addMessageRoutes(Api &api) {
    MessageOps &messages = api.service().messages();
    // The channel comes from the first two path captures through cidOf. The stored row is rendered
    // for the caller with view before it is returned.
    api.route("POST", QStringLiteral("/channels/([^/]+)/([^/]+)/message"), [&messages](Call &call) {
        const Json message = optObject(call.body, "message");
        if (message.is_null())
            throwInput(QStringLiteral("SendMessage failed with error: \"message is a required field\""));
        return Json{{"message", messages.view(messages.sendMessage(call.user, cidOf(call), message), call.user)}};
    });
    api.route("GET", kMessage, [&messages](Call &call) {
        return Json{{"message", messages.viewWithChannel(call.user, call.capture(0))}};
    });
    // A full update may repeat the id in the body. When it does, it must equal the path id. The
    // path id is what updateMessage receives in every case.
    api.route("POST", kMessage, [&messages](Call &call) {
        const Json message = optObject(call.body, "message");
        if (message.is_null())
            throwInput(QStringLiteral("UpdateMessage failed with error: \"message is a required field\""));
        const QString bodyId = optText(message, "id");
        if (!bodyId.isEmpty() && bodyId != call.capture(0))
            throwInput(QStringLiteral("UpdateMessage failed with error: \"message.id does not match the path\""));
        return Json{{"message", messages.view(messages.updateMessage(call.user, call.capture(0), message), call.user)}};
    });
    api.route("PUT", kMessage, [&messages](Call &call) {
        // The "set" object and the "unset" field names go to patchMessage together. Either one may
        // be absent from the body.
        const MessageRow m = messages.patchMessage(call.user, call.capture(0), optObject(call.body, "set"),
                                                   textList(optArray(call.body, "unset"), "unset"));
        return Json{{"message", messages.view(m, call.user)}};
    });
    api.route("DELETE", kMessage, [&messages](Call &call) {
        // delete_for_me is refused before any lookup. The "hard" flag goes to deleteMessage
        // unchanged.
        if (call.queryFlag("delete_for_me"))
            throwInput(QStringLiteral("DeleteMessage failed with error: \"delete_for_me is not supported\""));
        const MessageRow m = messages.deleteMessage(call.user, call.capture(0), call.queryFlag("hard"));
        return Json{{"message", messages.view(m, call.user)}};
    });
    api.route("GET", kMessage + QStringLiteral("/replies"), [&messages](Call &call) {
        // The parent is resolved first, so a missing parent fails before the sort is parsed.
        const MessageRow parent = messages.requireMessage(call.capture(0), call.user);
        // Oldest first, unless the sort asks for created_at descending.
        const Json sort = call.request.hasQuery(QStringLiteral("sort"))
                              ? Json::parse(call.query("sort").toStdString(), nullptr, false) : Json();
        // The parse is called with exceptions off, so bad JSON gives a discarded value rather than
        // a throw. Here that value becomes an input error. A missing sort stays a null Json.
        if (sort.is_discarded())
            throwInput(QStringLiteral("GetReplies failed with error: \"sort must be a JSON array\""));
        const auto order = parseSort(sort);
        // Only the first parsed key counts. created_at with a negative direction gives newest
        // first. Any other first key, or an ascending one, keeps oldest first.
        const bool newestFirst = !order.empty() && order.front().field == "created_at" && order.front().direction < 0;
        return Json{{"messages", messages.replies(call.user, parent, repliesPage(call), newestFirst)}};
    });
    api.route("POST", kMessage + QStringLiteral("/reaction"), [&messages](Call &call) {
        const Json reaction = optObject(call.body, "reaction");
        if (reaction.is_null())
            throwInput(QStringLiteral("SendReaction failed with error: \"reaction is a required field\""));
        // enforce_unique defaults to false. The reaction result is returned as it is, not wrapped
        // under a key.
        return messages.sendReaction(call.user, call.capture(0), reaction, optBool(call.body, "enforce_unique").value_or(false));
    });
    api.route("DELETE", kMessage + QStringLiteral("/reaction/([^/]+)"), [&messages](Call &call) {
        // The second capture is the reaction type to remove.
        return messages.deleteReaction(call.user, call.capture(0), call.capture(1));
    });
    api.route("GET", kMessage + QStringLiteral("/reactions"), [&messages](Call &call) {
        const MessageRow m = messages.requireMessage(call.capture(0), call.user);
        bool ok = true;
        // limit defaults to 25 and offset to 0 when absent. They must then fall in 0..300 and at
        // least 0.
        const int limit = call.query("limit").isEmpty() ? 25 : call.query("limit").toInt(&ok);
        const int offset = call.query("offset").isEmpty() ? 0 : call.query("offset").toInt(&ok);
        if (!ok || limit < 0 || limit > 300 || offset < 0)
            throwInput(QStringLiteral("GetReactions failed with error: \"limit and offset must be small whole numbers\""));
        return Json{{"reactions", messages.reactions(m, limit, offset)}};
    });
}

}  // namespace dev::chat
