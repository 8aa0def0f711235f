/*
 * Seeds the chat service once with a fixed demo community, and only when the eight known demo
 * accounts exist and no channel has been created yet. seedDemoChat first backdates every account's
 * last activity, adds seven chat-only neighbours and gives the help assistant its picture. It then
 * hands the username-to-id map to a DemoWriter, which writes every channel, message, thread, pin
 * and reaction through the service's own operations. seedGalleryDemo and seedModerationDemo add
 * their scenes through the same writer. Every channel is then marked read, and a few messages are
 * written afterwards so that they stay unread.
 */
#include "chat_demo.h"
#include "chat_demo_writer.h"

#include "util.h"

#include <QRandomGenerator>

namespace dev::chat {

namespace {

// Twenty lines for the general channel. conversation cycles through them by index, so general
// message i says kGeneral[i % 20], and its 70 messages go round three and a half times. The
// members lounge reuses the list for 30 messages.
const QStringList kGeneral = {
    QStringLiteral("Welcome to Korvi, everyone!"), QStringLiteral("Good morning all ☀️"),
    QStringLiteral("Has anyone tried the new Explore timeline yet?"),
    QStringLiteral("Reminder: the community call is on Thursday at 6pm."), QStringLiteral("Thanks for the warm welcome!"),
    QStringLiteral("Where can I find the notes from the last meeting?"),
    QStringLiteral("They are pinned in this channel, look for the pin icon."),
    QStringLiteral("Great session yesterday, thank you to the organisers."), QStringLiteral("Is the office open on Saturday?"),
    QStringLiteral("Yes, from 10 to 4."), QStringLiteral("Does anyone have a charger I could borrow tomorrow?"),
    QStringLiteral("The budget review moved to next week."), QStringLiteral("Happy Friday! Any plans for the weekend?"),
    QStringLiteral("I'll share the slides after lunch."), QStringLiteral("Coffee machine on the second floor works again 🎉"),
    QStringLiteral("Please remember to update your profile picture."), QStringLiteral("Who is bringing snacks on Thursday?"),
    QStringLiteral("I can bring fruit."), QStringLiteral("Link to the survey is in the description."),
    QStringLiteral("Thanks, filled it in!")};
const QStringList kBooks = {
    QStringLiteral("This month's pick: The Left Hand of Darkness."), QStringLiteral("I'm halfway through, loving it so far."),
    QStringLiteral("No spoilers please, I just started!"), QStringLiteral("Chapter 7 was a turning point for me."),
    QStringLiteral("Should we meet at the library or online?"), QStringLiteral("Online works better for me this time."),
    QStringLiteral("Here is the reading schedule."), QStringLiteral("Next pick suggestions?"),
    QStringLiteral("How about something lighter, a mystery maybe?"), QStringLiteral("I vote for a classic."),
    QStringLiteral("Just finished it. What an ending."), QStringLiteral("My notes from the discussion are attached."),
    QStringLiteral("The audiobook version is great too.")};
// Twelve lines shared by the photography channel (24 messages, two rounds) and Weekend Hikers (45
// messages). In Weekend Hikers, hikeIds[4] is the request for a lift that gets a thread.
const QStringList kHikes = {
    QStringLiteral("Trail for Saturday: the ridge loop, about 12 km."), QStringLiteral("Weather looks good, sunny until 3pm."),
    QStringLiteral("Meet at the north car park at 8:30?"), QStringLiteral("I'll bring the map."),
    QStringLiteral("Can someone give me a lift?"), QStringLiteral("Sure, I have two free seats."),
    QStringLiteral("Photos from last weekend!"), QStringLiteral("That view from the top was worth it."),
    QStringLiteral("Don't forget water and sunscreen."), QStringLiteral("Running 10 minutes late, sorry!"),
    QStringLiteral("Next month: the lake trail?"), QStringLiteral("Count me in.")};
const QStringList kChat = {
    QStringLiteral("Hey, how are you?"), QStringLiteral("All good, thanks! You?"), QStringLiteral("Busy week but fine."),
    QStringLiteral("Lunch tomorrow?"), QStringLiteral("Sounds great, 12:30?"), QStringLiteral("Perfect, see you then."),
    QStringLiteral("Did you get my email?"), QStringLiteral("Yes, I'll reply tonight."), QStringLiteral("Thanks for your help today!"),
    QStringLiteral("Anytime 🙂")};

// What moderators deal with: a channel whose members' messages are shadowed
// ("session_permission": "shadowed"), with shadowed messages, a shadow-banned and a
// banned member and a channel moderator who is no staff member; deleted, edited and
// quoted messages and a link written against a word; and a frozen channel.
void seedModerationDemo(DemoWriter &w) {
    // Turns username literals into the QStringList that DemoWriter::channel and conversation take;
    // seedDemoChat has its own copy of this lambda.
    auto list = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QLatin1String(n);
        return out;
    };
    ChatService &service = w.service();
    // Created by admin with seven members, the assistant not among them. Because of the shadowed
    // session permission, members' posts here fall under shadowing.
    const QString forum = w.channel("admin", QStringLiteral("open-forum"),
        Json{{"name", "Open Forum"}, {"public", true}, {"session_permission", "shadowed"},
             {"description", "Questions and answers. New members' posts are checked by the moderators first."}},
        list({"admin", "support", "alice", "bob", "carol", "dave", "erin"}));
    // Message times step down from 6 to 3 days ago, so the moderation story reads in order.
    // welcome is kept for dave's quote further down.
    const MessageRow welcome = w.say("admin", forum, Json{{"text", "Welcome to the Open Forum! Please read the rules first."}}, 6);
    w.say("alice", forum, Json{{"text", "Is the schedule online yet?"}}, 5.9);
    // The URL follows the label with no space between them, and the text is sent as it stands.
    w.say("bob", forum, Json{{"text", "Schedule:https://example.org/korvi/schedule"}}, 5.8);
    // Both spam texts go out with fe_shadowed set and rawText equal to text, each 5.5 days ago, so
    // the two share a timestamp.
    for (const char *text : {"Buy cheap followers at my site!!!", "Anyone want to trade accounts?"}) {
        const QString raw = QLatin1String(text);
        w.say("erin", forum, Json{{"text", s(raw)}, {"rawText", s(raw)}, {"fe_shadowed", true}}, 5.5);
    }
    const MessageRow typo = w.say("carol", forum, Json{{"text", "The meetnig is at 7."}}, 5);
    // Sent with the typo first and then edited by carol through updateMessage, so the message
    // carries an edit by its own author.
    service.messages().updateMessage(w.user("carol"), typo.id, Json{{"text", "The meeting is at 7."}});
    // quoted_message_id holds the id of admin's welcome message sent above.
    w.say("dave", forum, Json{{"text", "Agreed with the rules."}, {"quoted_message_id", s(welcome.id)}}, 4.8);
    const MessageRow removed = w.say("dave", forum, Json{{"text", "Oops, wrong channel."}}, 4.5);
    // Sent and then deleted by dave himself, half a day after his quote.
    service.messages().deleteMessage(w.user("dave"), removed.id, false);
    // bob moderates here without being staff.
    service.members().setRoles(w.user("admin"), forum, {{w.id("bob"), QStringLiteral("channel_moderator")}});
    // carol's ban passes true, and she still writes afterwards, 3 days ago. dave's ban passes
    // false and comes after his last message. Both bans are issued by admin, with std::nullopt in
    // place of an expiry and a reason text.
    service.moderation().ban(w.user("admin"), w.id("carol"), forum, true, std::nullopt, QStringLiteral("spam"));
    w.say("carol", forum, Json{{"text", "Why does nobody answer me?"}}, 3);
    service.moderation().ban(w.user("admin"), w.id("dave"), forum, false, std::nullopt, QStringLiteral("abuse"));

    const QString archive = w.channel("admin", QStringLiteral("archive-2023"),
        Json{{"name", "Archive 2023"}, {"public", true}, {"description", "Last year's announcements, kept for reference."}},
        list({"admin", "alice", "bob"}));
    // Two lines by admin, spread over the ten-day window, with no attachments.
    w.conversation(archive, list({"admin"}),
                   {QStringLiteral("The 2023 programme is complete."), QStringLiteral("Thank you for a great year!")}, 2, 0);
    // Frozen only after its messages are written, so the frozen channel keeps that history.
    service.channels().updateChannel(w.user("admin"), archive, Json{{"frozen", true}}, {}, false);
}

// Chat-only users (no account on the account server) who share the allotment group with
// the demo members, so that the group is big enough to fold its member list.
const char *const kNeighbours[] = {"ines", "kofi", "lena", "marek", "noor", "olu", "priya"};

// Writes the seven neighbours straight through the seed writer with ids "neighbour-<name>", and
// adds name to id to ids so that DemoWriter can resolve them as members. names[] must stay
// index-aligned with kNeighbours.
void addNeighbours(ChatService &service, QHash<QString, QString> &ids) {
    const char *const names[] = {"Inés Ortega", "Kofi Mensah", "Lena Fischer", "Marek Nowak",
                                 "Noor Haddad", "Olu Adeyemi", "Priya Raman"};
    for (size_t i = 0; i < std::size(kNeighbours); ++i) {
        UserRow user;
        user.id = QStringLiteral("neighbour-") + QLatin1String(kNeighbours[i]);
        user.custom = {{"name", names[i]}, {"email", std::string(kNeighbours[i]) + "@neighbours.korvi.test"}};
        user.createdAt = user.updatedAt = isoTime(QDateTime::currentDateTimeUtc().addDays(-30));
        // lastActive goes back i + 1 days: ines was last active one day ago, priya seven days ago.
        user.lastActive = isoTime(QDateTime::currentDateTimeUtc().addDays(-int(i) - 1));
        service.seedWriter().saveUser(user);
        ids.insert(QLatin1String(kNeighbours[i]), user.id);
    }
}

const QStringList kGarden = {
    QStringLiteral("Watering rota for next week is up."), QStringLiteral("I'll take Tuesday and Thursday."),
    QStringLiteral("The tomatoes are finally turning red 🍅"), QStringLiteral("Who left the shed unlocked?"),
    QStringLiteral("Sorry, that was me. Fixed now."), QStringLiteral("Seed swap on Sunday at 11."),
    QStringLiteral("Bringing courgette seedlings, plenty to share."), QStringLiteral("Compost delivery arrives Friday.")};

}  // namespace

void seedDemoChat(ChatService &service, const QList<AccountInfo> &accounts) {
    // An existing channel means the store is already seeded, and without accounts there is nobody
    // to write as; in both cases nothing happens.
    if (accounts.isEmpty() || !service.seedWriter().channels().empty())
        return;
    QHash<QString, QString> ids;
    for (const AccountInfo &a : accounts)
        ids.insert(a.username, a.userId);
    // Each of the eight demo usernames must map to an account and to a user row already in the
    // chat store; if one is missing, the seed stops before writing anything.
    for (const char *name : {"admin", "support", "assistant", "alice", "bob", "carol", "dave", "erin"})
        if (!ids.contains(QLatin1String(name)) || !service.seedWriter().user(ids.value(QLatin1String(name))))
            return;  // not the demo accounts this seed knows
    // Everyone was last seen a little while ago.
    int hoursAgo = 1;
    // hoursAgo grows per account in the order of accounts. The first account was last active one
    // hour ago, the second two hours ago, and so on.
    for (const AccountInfo &a : accounts) {
        UserRow user = service.users().requireUser(a.userId);
        user.lastActive = isoTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo++));
        service.seedWriter().saveUser(user);
    }
    // Must run before DemoWriter is built. The writer keeps its own copy of ids, so neighbours
    // added later would resolve to empty ids.
    addNeighbours(service, ids);
    // The help assistant shows its picture, served by the devserver itself.
    UserRow assistant = service.users().requireUser(ids.value(QStringLiteral("assistant")));
    // The image URL is the devserver path where drawHelpAssistantPicture's PNG is served.
    assistant.custom["image"] = kHelpAssistantPicturePath;
    service.seedWriter().saveUser(assistant);
    DemoWriter w(service, ids);
    auto list = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QLatin1String(n);
        return out;
    };
    const QString general = w.channel("admin", QStringLiteral("general"),
        Json{{"name", "Korvi General"}, {"public", true},
             {"description", "Announcements and everyday talk for every Korvi member. Be kind, stay on topic."}},
        list({"admin", "support", "alice", "bob", "carol", "dave"}));
    // 70 messages over ten days, with an attachment on every ninth (i = 8, 17, …, 62, seven in
    // all). generalIds[i] says kGeneral[i % 20]: index 3 is the community-call reminder and index
    // 10 the charger request, and both get the threads below.
    const QStringList generalIds = w.conversation(general, list({"admin", "alice", "bob", "carol", "dave", "support"}), kGeneral, 70, 9);
    w.thread(general, generalIds[3], list({"alice", "admin", "bob"}),
             {QStringLiteral("Will it be recorded?"), QStringLiteral("Yes, the recording goes up the day after."),
              QStringLiteral("Great, thanks!")});
    w.thread(general, generalIds[10], list({"carol", "dave"}),
             {QStringLiteral("Same here, would love one too."), QStringLiteral("I have a spare, will leave it at reception.")});
    // Pins kGeneral[0], the welcome, and kGeneral[5], the reply about pinned notes.
    w.pin("admin", generalIds[0]);
    w.pin("admin", generalIds[5]);
    w.react("alice", generalIds[0], "love");
    w.react("bob", generalIds[0], "like");
    w.react("carol", generalIds[7], "like");

    // Written two days ago, with a generated 600 × 315 picture as the preview's image.
    w.linkPreview(general, "admin", QStringLiteral("Trail guide for the club walk: https://example.org/korvi/trails"),
                  QStringLiteral("https://example.org/korvi/trails"), QStringLiteral("Korvi trail guide"));

    // Only staff write here: members see the composer replaced ("session_permission": "ban").
    const QString news = w.channel("admin", QStringLiteral("announcements"),
        Json{{"name", "Announcements"}, {"public", true}, {"session_permission", "ban"},
             {"description", "News from the Korvi team."}},
        list({"admin", "support", "alice", "bob"}));
    // Six messages by admin and support cycle through three announcements twice, with no
    // attachments.
    w.conversation(news, list({"admin", "support"}),
                   {QStringLiteral("The new Korvi desktop app is out."), QStringLiteral("Maintenance on Sunday night, 1-3am."),
                    QStringLiteral("Thank you for 1,000 members!")}, 6, 0);

    // The joinLink is stored with the channel data; the channel starts with admin, carol and erin.
    const QString lounge = w.channel("admin", QStringLiteral("members-lounge"),
        Json{{"name", "Members Lounge"}, {"public", true}, {"joinLink", "https://example.org/korvi/join"},
             {"description", "A quieter room for supporting members. Apply to join through the link."}},
        list({"admin", "carol", "erin"}));
    w.conversation(lounge, list({"admin", "carol", "erin"}), kGeneral, 30, 0);

    // Created by carol. Every third of its 24 messages carries an attachment, eight in all.
    const QString photos = w.channel("carol", QStringLiteral("photography"),
        Json{{"name", "Photography"}, {"public", true}, {"description", "Share your shots and tips."}},
        list({"carol", "dave", "erin"}));
    w.conversation(photos, list({"carol", "dave", "erin"}), kHikes, 24, 3);

    // newUuid() gives this group a fresh channel id on each run instead of a readable one.
    const QString books = w.channel("alice", newUuid(), Json{{"name", "Book Club"}}, list({"alice", "bob", "carol"}));
    const QStringList bookIds = w.conversation(books, list({"alice", "bob", "carol"}), kBooks, 45, 6);
    // Replies come from bob, alice, carol and bob in turn, and only the last one also shows in the
    // channel.
    w.thread(books, bookIds[2], list({"bob", "alice", "carol", "bob"}),
             {QStringLiteral("Fair, I'll keep quiet until Friday."), QStringLiteral("Thank you 😄"),
              QStringLiteral("Same rule for the next book?"), QStringLiteral("Definitely.")});
    w.pin("alice", bookIds[6]);
    w.react("carol", bookIds[6], "like");

    // A group of twelve, eight of them in the conversation.
    const QStringList garden = list({"erin", "alice", "bob", "carol", "dave", "ines", "kofi", "lena", "marek", "noor",
                                     "olu", "priya"});
    const QString allotment = w.channel("erin", QStringLiteral("garden-allotment"), Json{{"name", "Garden Allotment"}}, garden);
    // Only the first eight of the twelve, erin to lena, write messages. marek, noor, olu and priya
    // are members only.
    w.conversation(allotment, garden.mid(0, 8), kGarden, 16, 0);

    const QString hikes = w.channel("bob", newUuid(), Json{{"name", "Weekend Hikers"}}, list({"bob", "alice", "dave", "erin"}));
    const QStringList hikeIds = w.conversation(hikes, list({"bob", "alice", "dave", "erin"}), kHikes, 45, 4);
    w.thread(hikes, hikeIds[4], list({"dave", "bob"}),
             {QStringLiteral("I can pick you up at 8."), QStringLiteral("Thanks Dave!")});
    w.pin("bob", hikeIds[0]);

    // Three one-to-one chats, each created by the first of its pair without a channel id of its
    // own. Each gets 16 messages, with an attachment at i = 7 and i = 15.
    for (const auto &[a, b] : {std::pair{"alice", "bob"}, std::pair{"alice", "carol"}, std::pair{"bob", "dave"}}) {
        const QString cid = w.channel(a, {}, Json::object(), list({a, b}));
        w.conversation(cid, list({a, b}), kChat, 16, 8);
    }

    // Customer-service channels: the member and every customer_service user.
    for (const char *member : {"alice", "bob"}) {
        // The channel id is "customer_service-" followed by the member's user id, so there is one
        // channel per member. support answers; the assistant is only a member.
        const QString cid = w.channel(member, QStringLiteral("customer_service-") + w.id(member), Json::object(),
                                      list({member, "support", "assistant"}));
        w.conversation(cid, list({member, "support"}),
                       {QStringLiteral("Hi, I can't change my profile picture."),
                        QStringLiteral("Hello! Which device are you using?"), QStringLiteral("The Windows app."),
                        QStringLiteral("Please try signing out and in again, then upload it from the profile page."),
                        QStringLiteral("That worked, thank you!"), QStringLiteral("Glad to help.")}, 6, 0);
    }
    // The help assistant's one-to-one chats.
    for (const char *member : {"alice", "bob", "carol"}) {
        // Created by the assistant, which alone writes. The count of 3 matches the three lines, so
        // each tip appears once, in order.
        const QString cid = w.channel("assistant", {}, Json::object(), list({"assistant", member}));
        w.conversation(cid, list({"assistant"}),
                       {QStringLiteral("Hi, I'm the Korvi help assistant. Ask me anything about the app."),
                        QStringLiteral("Tip: swipe a conversation to see more actions."),
                        QStringLiteral("Tip: long-press a message to pin it to the conversation.")}, 3, 0);
    }

    // 12 and 20 are even, so admin pins them; 33 and 41 are odd, so support pins them. Their texts
    // are kGeneral[12], [0], [13] and [1].
    for (int i : {12, 20, 33, 41})
        w.pin(i % 2 ? "support" : "admin", generalIds[i]);
    // The gallery scene adds to general, photography and Book Club, so it takes their ids; the
    // moderation scene builds its own channels.
    seedGalleryDemo(w, general, photos, books);
    seedModerationDemo(w);
    // alice keeps the announcements but silences them.
    service.moderation().muteChannels(w.user("alice"), {news}, std::nullopt);

    // Everything is read, except a few recent messages left for the demo to show.
    for (const ChannelRow *c : service.seedWriter().channels())
        w.readAll(c->cid);
    // Written after readAll, with old set to false, so these messages fall in the last half hour
    // and stay unread for every member.
    w.conversation(general, list({"bob", "carol"}), {QStringLiteral("Don't forget the call tonight!"),
                                                    QStringLiteral("See you all there.")}, 2, 0, false);
    // One more unread message, in the Book Club.
    w.conversation(books, list({"carol"}), {QStringLiteral("Next meeting on Friday, 7pm.")}, 1, 0, false);
}

}  // namespace dev::chat
