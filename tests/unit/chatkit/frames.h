/*
 * Builds raw JSON byte arrays shaped like the chat service's answers and socket events, for tests
 * to pass straight to the decoder or to a client's frame handler. channelState makes a channel
 * query answer with a chosen number of messages, messageNew makes a message.new event whose
 * message object can take extra raw keys, and healthCheck makes a health.check event carrying the
 * own user. Each function fills a fixed template with QString::arg and returns UTF-8, so fixed
 * fields such as the cid messaging:general are the same on every call.
 */
#pragma once
// Frames and answers in the shape the chat service sends them (recorded from a session
// and trimmed), shared by the kit's unit tests.

#include <QByteArray>
#include <QString>

namespace frames {

// A query answer for messaging:general with alice (current user), bob and carol.
inline QByteArray channelState(int messages = 2) {
    // Messages are joined by hand into the body of a JSON array. A comma goes before every entry
    // after the first, so the array stays valid for any count, and a count of 0 gives an empty
    // array.
    QByteArray list;
    for (int i = 1; i <= messages; ++i) {
        if (i > 1)
            list += ',';
        // %1 is the message number, used in the id and the text. %2 is the same number padded to
        // two digits and used as the seconds of both timestamps. For i = 3 that gives id "m3",
        // text "hello 3" and "10:00:03.000000Z", so later messages get later times.
        list += QStringLiteral(R"({"id":"m%1","text":"hello %1","html":"<p>hello %1</p>\n","type":"regular",
            "user":{"id":"bob","name":"Bob","role":"user","online":false,"banned":false,"created_at":"2024-05-01T09:00:00Z",
                    "updated_at":"2024-05-01T09:00:00Z","teams":[],"language":"","blocked_user_ids":[]},
            "cid":"messaging:general","attachments":[],"mentioned_users":[],"mentioned_channel":false,"mentioned_here":false,
            "latest_reactions":[],"own_reactions":[],"reaction_counts":{},"reaction_scores":{},"reply_count":0,
            "deleted_reply_count":0,"pinned":false,"silent":false,"shadowed":false,"restricted_visibility":[],
            "created_at":"2024-05-01T10:00:%2.000000Z","updated_at":"2024-05-01T10:00:%2.000000Z"})")
                    .arg(i)
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    // The built list is spliced between two raw-string halves. In the result, bob writes every
    // message, and the same three users appear as members and in the reads.
    return R"({"channel":{"id":"general","type":"messaging","cid":"messaging:general","created_at":"2024-05-01T08:00:00.5Z",
        "updated_at":"2024-05-01T08:00:00.5Z","frozen":false,"disabled":false,"member_count":3,
        "last_message_at":"2024-05-01T10:00:02Z","name":"General","image":"https:\/\/x/g.png","public":true,
        "config":{"typing_events":true,"read_events":true,"name":"messaging","max_message_length":5000,"commands":[]},
        "own_capabilities":["send-message","read-events","delete-own-message"],"blocked":false},
      "messages":[)" + list + R"(],"pinned_messages":[],"threads":[],
      "members":[
        {"user_id":"alice","user":{"id":"alice","name":"Alice","role":"user","email":"a@x.example"},"channel_role":"owner",
         "banned":false,"shadow_banned":false,"notifications_muted":false,"created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:00:00Z"},
        {"user_id":"bob","user":{"id":"bob","name":"Bob","role":"user"},"channel_role":"channel_member",
         "banned":false,"shadow_banned":false,"notifications_muted":false,"created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:00:00Z"},
        {"user_id":"carol","user":{"id":"carol","name":"Carol","role":"user"},"channel_role":"channel_member",
         "banned":false,"shadow_banned":false,"notifications_muted":false,"created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:00:00Z"}],
      "membership":{"user_id":"alice","user":{"id":"alice","name":"Alice","role":"user"},"channel_role":"owner","banned":false,
         "shadow_banned":false,"notifications_muted":false,"created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:00:00Z"},
      "read":[{"user":{"id":"alice","name":"Alice"},"last_read":"2024-05-01T09:59:00Z","unread_messages":2},
              {"user":{"id":"bob","name":"Bob"},"last_read":"2024-05-01T10:00:02Z","unread_messages":0},
              {"user":{"id":"carol","name":"Carol"},"last_read":"2024-05-01T09:00:00Z","unread_messages":5}],
      "watcher_count":2,"duration":"1.2ms"})";
}

// A message.new event in messaging:general; `extra` goes into the message object.
inline QByteArray messageNew(const QString &id, const QString &userId, const QString &extra = {},
                             const QString &createdAt = QStringLiteral("2024-05-01T10:05:00.123Z")) {
    // %1 is the id, %2 the user id (used as both id and name of the event user and of the message
    // author) and %3 the time of both event and message. %4 is extra with a leading comma, or
    // empty when there is no extra, so the message object stays valid JSON either way. The
    // multi-argument arg fills all four in one pass, so a % sequence inside an argument is not
    // substituted again.
    return QStringLiteral(R"({"type":"message.new","cid":"messaging:general","channel_type":"messaging",
        "channel_id":"general","created_at":"%3","watcher_count":2,"channel_member_count":3,
        "user":{"id":"%2","name":"%2"},
        "message":{"id":"%1","text":"hi from %2","type":"regular","user":{"id":"%2","name":"%2"},
                   "attachments":[],"latest_reactions":[],"own_reactions":[],"reaction_counts":{},
                   "created_at":"%3","updated_at":"%3"%4},
        "message_id":"%1"})")
        .arg(id, userId, createdAt, extra.isEmpty() ? QString() : QStringLiteral(",") + extra)
        .toUtf8();
}

// The user id fills the id, the name and the start of the email. The me object has empty mute
// lists and fixed unread totals.
inline QByteArray healthCheck(const QString &userId) {
    return QStringLiteral(R"({"type":"health.check","connection_id":"conn-1","cid":"*","created_at":"2024-05-01T10:00:00Z",
        "me":{"id":"%1","name":"%1","role":"user","banned":false,"online":true,"created_at":"2024-01-01T00:00:00Z",
              "updated_at":"2024-01-01T00:00:00Z","teams":[],"language":"en","invisible":false,"devices":[],
              "mutes":[],"channel_mutes":[],"total_unread_count":4,"unread_count":4,"unread_channels":1,
              "unread_threads":0,"email":"%1@x.example"}})")
        .arg(userId)
        .toUtf8();
}

}  // namespace frames
