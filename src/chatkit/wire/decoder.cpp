/*
 * Turns whole service answers and socket frames into the kit's models. Each public method parses
 * with the one simdjson parser held in Impl, checks the root is an object, then hands the parts to
 * the shared DecodeContext. Elements point into the parser's buffer and are invalidated by the
 * next parse, so each method converts everything to owned values before returning. Because the
 * interners and memo live in Impl, users decoded by one call can be returned again by later calls
 * of the same Decoder.
 */
#include "chatkit/wire/decoder.h"

#include "chatkit/wire/decode_internal.h"

namespace chatkit {

using namespace wire;

struct Decoder::Impl {
    simdjson::dom::parser parser;
    UserInterner users;
    StringPool pool;
    UserMemo userMemo;
    // ctx holds references to the members above. It must stay declared after them so they are
    // constructed first.
    DecodeContext ctx{users, pool, userMemo, {}};

    // The document's root, checked to be an object.
    element root(QByteArrayView data) {
        const element e = parseDocument(parser, data);
        // Called only to throw a Decode error when the root is not an object.
        rootObject(e);
        return e;
    }
    // A text field; empty when absent or not a text.
    QString text(object o, std::string_view key) {
        element e;
        // A missing key or a non-string value both give an empty text.
        return o.at_key(key).get(e) ? QString() : ctx.text(e);
    }
    // An array field; nullopt when absent or not an array.
    std::optional<array> list(object o, std::string_view key) {
        array a;
        if (o.at_key(key).get_array().get(a))
            return std::nullopt;
        return a;
    }
    bool has(object o, std::string_view key) {
        element e;
        return !o.at_key(key).get(e);
    }
};

Decoder::Decoder() : d(std::make_unique<Impl>()) {}
Decoder::~Decoder() = default;

namespace {
// Unknown keys are ignored. A missing code keeps the body's default.
ApiErrorBody errorBody(DecodeContext &ctx, object o) {
    ApiErrorBody body;
    for (auto [key, v] : o) {
        if (key == "code") { if (auto n = ctx.integer(v)) body.code = static_cast<int>(*n); }
        else if (key == "message") body.message = ctx.text(v);
        else if (key == "StatusCode") body.statusCode = static_cast<int>(ctx.integer(v).value_or(0));
    }
    return body;
}
}  // namespace

SocketFrame Decoder::frame(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    SocketFrame frame;
    element error;
    // An error object takes priority and no event is decoded. Any other frame must be a valid
    // event, or event() throws.
    if (!o.at_key("error").get(error) && error.is_object()) {
        frame.error = errorBody(d->ctx, object(error));
        return frame;
    }
    frame.event = d->ctx.event(doc);
    return frame;
}

ChannelStateData Decoder::channelState(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    // Only the presence of the key is checked here. Its shape is left to channelState().
    if (!d->has(o, "channel"))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the channel answer has no channel"));
    return d->ctx.channelState(doc);
}

QList<ChannelStateData> Decoder::channelStates(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    QList<ChannelStateData> list;
    const auto channels = d->list(o, "channels");
    if (!channels)
        return list;  // a missing list is an empty one
    for (element c : *channels) {
        ChannelStateData state = d->ctx.channelState(c);
        // States whose channel has no cid are dropped.
        if (!state.channel.cid.isEmpty())
            list.append(std::move(state));
    }
    return list;
}

QList<UserPtr> Decoder::users(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    element users;
    if (o.at_key("users").get(users))
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer has no users"));
    // users may be an array or an object keyed by id. For an object, keys are ignored and only
    // values that decode to users are kept.
    if (users.is_array())
        return d->ctx.userList(users);
    QList<UserPtr> list;
    if (users.is_object())
        for (auto [key, v] : object(users))
            if (UserPtr u = d->ctx.user(v))
                list.append(u);
    return list;
}

Message Decoder::message(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    element m;
    if (o.at_key("message").get(m) || !m.is_object())
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer has no message"));
    return d->ctx.message(m);
}

SearchResult Decoder::messageWithChannel(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    element m;
    if (o.at_key("message").get(m) || !m.is_object())
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the answer has no message"));
    SearchResult result{d->ctx.message(m), std::nullopt};
    element c;
    // The message's own channel is tried first, and the top-level one only when that is absent.
    // Short-circuiting leaves c holding whichever was found.
    if ((!object(m).at_key("channel").get(c) || !o.at_key("channel").get(c)) && c.is_object())
        result.channel = d->ctx.channel(c);
    return result;
}

QList<Message> Decoder::messages(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    element messages;
    // A missing messages key gives an empty list. A non-array value also does, through messages().
    if (o.at_key("messages").get(messages))
        return {};
    return d->ctx.messages(messages);
}

SearchPage Decoder::search(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    SearchPage page;
    page.next = d->text(o, "next");
    page.previous = d->text(o, "previous");
    const auto results = d->list(o, "results");
    if (!results)
        return page;
    for (element r : *results) {
        element m;
        // Results without a message object are skipped. Only a channel nested in the message is
        // read.
        if (!r.is_object() || object(r).at_key("message").get(m) || !m.is_object())
            continue;
        SearchResult result{d->ctx.message(m), std::nullopt};
        element c;
        if (!object(m).at_key("channel").get(c) && c.is_object())
            result.channel = d->ctx.channel(c);
        page.results.append(std::move(result));
    }
    return page;
}

ChannelUpdateResult Decoder::channelUpdate(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    ChannelUpdateResult result;
    for (auto [key, v] : o) {
        // A members value that is not an array leaves members empty.
        if (key == "channel" && v.is_object()) result.channel = d->ctx.channel(v);
        else if (key == "members") result.members = d->ctx.members(v);
        else if (key == "message" && v.is_object()) result.message = d->ctx.message(v);
    }
    return result;
}

UploadResult Decoder::upload(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    UploadResult result{d->text(o, "file"), d->text(o, "thumb_url")};
    // Only the file address is required. thumb_url may be empty.
    if (result.file.isEmpty())
        throw ChatError(ChatError::Kind::Decode, QStringLiteral("the upload answer has no file address"));
    return result;
}

std::optional<OwnUser> Decoder::ownUser(QByteArrayView data, const char *key) {
    const element doc = d->root(data);
    const object o = doc;
    element me;
    // key names the field holding the own user. It is absent or non-object when nullopt is
    // returned.
    if (o.at_key(key).get(me) || !me.is_object())
        return std::nullopt;
    return d->ctx.ownUser(me);
}

QList<Event> Decoder::events(QByteArrayView data) {
    const element doc = d->root(data);
    const object o = doc;
    QList<Event> list;
    const auto events = d->list(o, "events");
    if (!events)
        return list;
    for (element e : *events)
        if (e.is_object())
            list.append(d->ctx.event(e));
    return list;
}

ApiErrorBody Decoder::error(QByteArrayView data) {
    try {
        // Never throws. Unparseable or non-object input gives a default body.
        return errorBody(d->ctx, object(d->root(data)));
    } catch (const ChatError &) {
        return {};
    }
}

// Record methods decode a bare model at the root. A non-object root throws from root().
ChannelData Decoder::channelRecord(QByteArrayView data) {
    return d->ctx.channel(d->root(data));
}

Message Decoder::messageRecord(QByteArrayView data) {
    return d->ctx.message(d->root(data));
}

Member Decoder::memberRecord(QByteArrayView data) {
    return d->ctx.member(d->root(data));
}

Read Decoder::readRecord(QByteArrayView data) {
    return d->ctx.read(d->root(data));
}

UserPtr Decoder::userRecord(QByteArrayView data) {
    return d->ctx.user(d->root(data));
}

}  // namespace chatkit
