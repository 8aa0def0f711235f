// Message endpoints: send, get, full and partial update (and pins), delete, thread
// replies and reactions.

#include "chat_error.h"
#include "chat_filter.h"
#include "chat_input.h"
#include "chat_routes.h"

namespace dev::chat {

namespace {

const QString kMessage = QStringLiteral("/messages/([^/]+)");

Json withChannel(ChatService &service, const MessageRow &m, const UserRow &viewer) {
    Json out = service.render().message(m, viewer.id);
    if (const ChannelRow *c = service.store().channel(m.cid))
        out["channel"] = service.render().channel(*c, viewer);
    return out;
}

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
    ChatService &service = api.service();
    api.route("POST", QStringLiteral("/channels/([^/]+)/([^/]+)/message"), [&service](Call &call) {
        const Json message = optObject(call.body, "message");
        if (message.is_null())
            throwInput(QStringLiteral("SendMessage failed with error: \"message is a required field\""));
        const MessageRow m = service.sendMessage(call.user, cidOf(call), message);
        return Json{{"message", service.render().message(m, call.user.id)}};
    });
    api.route("GET", kMessage, [&service](Call &call) {
        const MessageRow m = service.requireMessage(call.capture(0), call.user);
        return Json{{"message", withChannel(service, m, call.user)}};
    });
    api.route("POST", kMessage, [&service](Call &call) {
        const Json message = optObject(call.body, "message");
        if (message.is_null())
            throwInput(QStringLiteral("UpdateMessage failed with error: \"message is a required field\""));
        const QString bodyId = optText(message, "id");
        if (!bodyId.isEmpty() && bodyId != call.capture(0))
            throwInput(QStringLiteral("UpdateMessage failed with error: \"message.id does not match the path\""));
        const MessageRow m = service.updateMessage(call.user, call.capture(0), message);
        return Json{{"message", service.render().message(m, call.user.id)}};
    });
    api.route("PUT", kMessage, [&service](Call &call) {
        const MessageRow m = service.patchMessage(call.user, call.capture(0), optObject(call.body, "set"), textList(optArray(call.body, "unset"), "unset"));
        return Json{{"message", service.render().message(m, call.user.id)}};
    });
    api.route("DELETE", kMessage, [&service](Call &call) {
        if (call.queryFlag("delete_for_me"))
            throwInput(QStringLiteral("DeleteMessage failed with error: \"delete_for_me is not supported\""));
        const MessageRow m = service.deleteMessage(call.user, call.capture(0), call.queryFlag("hard"));
        return Json{{"message", service.render().message(m, call.user.id)}};
    });
    api.route("GET", kMessage + QStringLiteral("/replies"), [&service](Call &call) {
        const MessageRow parent = service.requireMessage(call.capture(0), call.user);
        // Oldest first, unless the sort asks for created_at descending.
        const Json sort = call.request.hasQuery(QStringLiteral("sort"))
                              ? Json::parse(call.query("sort").toStdString(), nullptr, false) : Json();
        if (sort.is_discarded())
            throwInput(QStringLiteral("GetReplies failed with error: \"sort must be a JSON array\""));
        const auto order = parseSort(sort);
        Json messages = service.render().messages(service.store().replies(parent.id, repliesPage(call)), call.user.id);
        if (!order.empty() && order.front().field == "created_at" && order.front().direction < 0)
            std::reverse(messages.begin(), messages.end());
        return Json{{"messages", std::move(messages)}};
    });
    api.route("POST", kMessage + QStringLiteral("/reaction"), [&service](Call &call) {
        const Json reaction = optObject(call.body, "reaction");
        if (reaction.is_null())
            throwInput(QStringLiteral("SendReaction failed with error: \"reaction is a required field\""));
        return service.sendReaction(call.user, call.capture(0), reaction, optBool(call.body, "enforce_unique").value_or(false));
    });
    api.route("DELETE", kMessage + QStringLiteral("/reaction/([^/]+)"), [&service](Call &call) {
        return service.deleteReaction(call.user, call.capture(0), call.capture(1));
    });
    api.route("GET", kMessage + QStringLiteral("/reactions"), [&service](Call &call) {
        const MessageRow m = service.requireMessage(call.capture(0), call.user);
        bool ok = true;
        const int limit = call.query("limit").isEmpty() ? 25 : call.query("limit").toInt(&ok);
        const int offset = call.query("offset").isEmpty() ? 0 : call.query("offset").toInt(&ok);
        if (!ok || limit < 0 || limit > 300 || offset < 0)
            throwInput(QStringLiteral("GetReactions failed with error: \"limit and offset must be small whole numbers\""));
        Json reactions = Json::array();
        for (const ReactionRow &r : service.store().reactions(m.id, limit, offset))
            reactions.push_back(service.render().reaction(r));
        return Json{{"reactions", reactions}};
    });
}

}  // namespace dev::chat
