#pragma once
// Turns the chat records into the service's wire objects (UserResponse, OwnUser,
// ChannelResponse, members, messages, reactions, channel state), always with the fields
// that the official SDKs cannot do without.

#include "chat_sockets.h"
#include "chat_store.h"
#include "server.h"

namespace dev::chat {

struct StateOptions {
    MessagePage messages;
    int membersLimit = 100;
    int membersOffset = 0;
    int watchersLimit = 10;
};

class Render {
public:
    Render(Store &store, const Sockets &sockets, const Server &server);

    Json user(const QString &id) const;
    Json user(const UserRow &user) const;
    // Query-users entries: adds shadow_banned, mutes, channel_mutes, devices and totals
    // (personal parts only when the user is the caller).
    Json fullUser(const UserRow &user, bool self) const;
    Json ownUser(const UserRow &user) const;
    Json channel(const ChannelRow &channel, const UserRow &viewer) const;
    // The channel without viewer-specific parts, for events and embedded channels.
    Json channelBase(const ChannelRow &channel) const;
    Json member(const MemberRow &member) const;
    Json read(const MemberRow &member) const;
    // viewer: the reader; empty for an event, where own_reactions is always empty.
    Json message(const MessageRow &message, const QString &viewer, bool withQuote = true) const;
    // A page of messages, their reactions read in one go.
    Json messages(const std::vector<MessageRow> &messages, const QString &viewer) const;
    Json reaction(const ReactionRow &reaction) const;
    Json channelMute(const Mute &mute) const;
    Json userMute(const Mute &mute) const;
    Json channelState(const ChannelRow &channel, const UserRow &viewer, const StateOptions &options) const;
    // The same as JSON text appended to `out`: a page of channels renders with no tree in
    // between (about 1 MB for 30 channels of 25 messages).
    void writeChannelState(std::string &out, const ChannelRow &channel, const UserRow &viewer,
                           const StateOptions &options) const;
    static Json config(const ChannelRow &channel);

    // While one lives, each user renders once and is copied after: a page of channels
    // names the same few people hundreds of times. Only for rendering that changes nothing.
    class UserMemo {
    public:
        explicit UserMemo(const Render &render) : m_render(render) { ++render.m_memoUsers; }
        ~UserMemo() {
            if (--m_render.m_memoUsers == 0) {
                m_render.m_users.clear();
                m_render.m_userTexts.clear();
            }
        }
        UserMemo(const UserMemo &) = delete;
        UserMemo &operator=(const UserMemo &) = delete;

    private:
        const Render &m_render;
    };

    // Unread totals of a user over the channels they belong to.
    struct Totals {
        qint64 messages = 0;
        qint64 channels = 0;
    };
    Totals totals(const QString &userId) const;

private:
    // Where a wire object is written: a JSON tree, or JSON text. Each shape below is
    // written once, for both.
    class TreeOut;
    class TextOut;
    template <typename Out>
    static void flatten(Out &out, const Json &custom);
    Json message(const MessageRow &message, const QString &viewer, bool withQuote,
                 const std::vector<ReactionRow> &reactions) const;
    template <typename Out>
    void writeMessage(Out &out, const MessageRow &message, const QString &viewer, bool withQuote,
                      const std::vector<ReactionRow> &reactions) const;
    template <typename Out>
    void writeMember(Out &out, const MemberRow &member) const;
    template <typename Out>
    void writeRead(Out &out, const MemberRow &member) const;
    template <typename Out>
    void writeState(Out &out, const ChannelRow &channel, const UserRow &viewer, const StateOptions &options) const;
    template <typename Out>
    void addReactions(Out &out, const std::vector<ReactionRow> &reactions, const QString &viewer) const;
    // A page of messages with their reactions, read in one go.
    template <typename Out>
    void writeMessages(Out &out, const char *key, const std::vector<MessageRow> &rows, const QString &viewer) const;

    Json renderUser(const UserRow &user) const;
    // A user's JSON text; kept while a UserMemo lives.
    const std::string &userText(const QString &id) const;

    Store &m_store;
    const Sockets &m_sockets;
    const Server &m_server;
    mutable int m_memoUsers = 0;
    mutable QHash<QString, Json> m_users;
    mutable QHash<QString, std::string> m_userTexts;
    mutable std::string m_text;  // for a user's text outside a memo
};

// Uploaded-file addresses are stored relative ("/cdn/...") so that stored messages
// survive the server moving to another port; these convert both ways.
Json storedAttachments(const Json &attachments, const QString &baseUrl);
Json servedAttachments(const Json &attachments, const QString &baseUrl);
// The relative address of a stored file: "/cdn/<api key>/<images|attachments>/<id>.<name>".
QString cdnPath(const QString &apiKey, const FileRow &file);

// "<p>text</p>\n" with the text escaped, as the service renders plain messages.
QString renderHtml(const QString &text);

}  // namespace dev::chat
