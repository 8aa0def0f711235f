// Demo media for the galleries and previews: videos, PDFs, messages with several
// pictures, more pins, a thread whose first message was deleted, and a channel that has
// no media, files or pins for the galleries' empty views.

#include "chat_demo_writer.h"

namespace dev::chat {

namespace {

// Three pages for the handbook PDF, since demoPdf makes one A5 page per entry.
const QStringList kHandbook = {
    QStringLiteral("Welcome to the club. This handbook explains how events are organised, who to ask "
                   "for help and how we keep the channels friendly for everyone."),
    QStringLiteral("Events: every event has a host who posts the plan a week ahead. Sign up in the "
                   "event's thread so the host knows how many people to expect."),
    QStringLiteral("Channels: keep to the topic of each channel, use threads for long discussions and "
                   "pin only what everyone needs to find again.")};
// Two pages. The embedded newlines break lines inside each page's word-wrapped text.
const QStringList kSchedule = {
    QStringLiteral("Week 1: chapters 1 to 5.\nWeek 2: chapters 6 to 10."),
    QStringLiteral("Week 3: chapters 11 to 15.\nWeek 4: the last chapters and the discussion evening.")};
// Six lines, each written once into the introductions channel.
const QStringList kIntroductions = {
    QStringLiteral("Hi all, I'm new here. I joined for the hikes."), QStringLiteral("Welcome! The next one is on Saturday."),
    QStringLiteral("Hello from the book club crowd 👋"), QStringLiteral("Nice to meet everyone."),
    QStringLiteral("I moved to town last month, happy to find this community."),
    QStringLiteral("Welcome, ask away if you have questions.")};

// Gathers attachment objects into the Json array that a message's attachments field takes.
Json attachments(std::initializer_list<Json> items) {
    Json out = Json::array();
    for (const Json &item : items)
        out.push_back(item);
    return out;
}

}  // namespace

// Messages here are placed between 9.5 and 1.5 days ago, so they fall among the ten-day
// conversations already written in the same channels.
void seedGalleryDemo(DemoWriter &w, const QString &general, const QString &photos, const QString &books) {
    const MessageRow handbook = w.say("admin", general,
        Json{{"text", "The club handbook: please read it before your first event."},
             {"attachments", attachments({w.file(general, "admin", "file", QStringLiteral("club-handbook.pdf"),
                                                 demoPdf(QStringLiteral("Club handbook"), kHandbook),
                                                 QStringLiteral("application/pdf"))})}}, 9.5);
    // 3 seconds give 24 frames at 8 per second, and variant 3 picks the fourth sky palette.
    const MessageRow tour = w.say("admin", general,
        Json{{"text", "A short tour of the new meeting room."},
             {"attachments", attachments({w.file(general, "admin", "video", QStringLiteral("welcome-tour.avi"),
                                                 demoVideo(QStringLiteral("Welcome tour"), 3, 3),
                                                 QStringLiteral("video/x-msvideo"))})}}, 8.5);
    // One landscape (480 × 320) and one portrait (320 × 480) picture. The .jpg names make image()
    // draw JPEG photos.
    w.say("carol", general,
          Json{{"text", "Two from yesterday's picnic"},
               {"attachments", attachments({w.image(general, "carol", QStringLiteral("Picnic"), 1, QSize(480, 320),
                                                    QStringLiteral("picnic-1.jpg")),
                                            w.image(general, "carol", QStringLiteral("Picnic"), 4, QSize(320, 480),
                                                    QStringLiteral("picnic-2.jpg"))})}}, 1.5);
    w.pin("admin", handbook.id);
    w.pin("admin", tour.id);

    const MessageRow clip = w.say("dave", photos,
        Json{{"text", "Clip from the ridge, windy up there!"},
             {"attachments", attachments({w.file(photos, "dave", "video", QStringLiteral("ridge-walk.avi"),
                                                 demoVideo(QStringLiteral("Ridge walk"), 0, 4),
                                                 QStringLiteral("video/x-msvideo"))})}}, 3.5);
    // Variants 2 to 5 give each lake picture its own sky and hill shapes.
    Json four = Json::array();
    for (int i = 0; i < 4; ++i)
        four.push_back(w.image(photos, "erin", QStringLiteral("Lake trail %1").arg(i + 1), 2 + i, QSize(480, 320),
                               QStringLiteral("lake-%1.jpg").arg(i + 1)));
    const MessageRow lake = w.say("erin", photos, Json{{"text", "Four from the lake trail"}, {"attachments", four}}, 2.5);
    // carol, who created the photography channel, pins both media messages there.
    w.pin("carol", clip.id);
    w.pin("carol", lake.id);

    w.say("alice", books,
          Json{{"text", "The reading schedule as a PDF, for printing."},
               {"attachments", attachments({w.file(books, "alice", "file", QStringLiteral("reading-schedule.pdf"),
                                                   demoPdf(QStringLiteral("Reading schedule"), kSchedule),
                                                   QStringLiteral("application/pdf"))})}}, 7.5);
    // The thread stays, under its deleted first message.
    const MessageRow host = w.say("bob", books, Json{{"text", "Who wants to host the next meeting?"}}, 6.5);
    // Replies alternate carol, alice, carol. They must be written before the parent is deleted,
    // because thread() reads the parent's createdAt.
    w.thread(books, host.id, {QStringLiteral("carol"), QStringLiteral("alice")},
             {QStringLiteral("I can host in March."), QStringLiteral("I'll take April then."),
              QStringLiteral("Great, that settles it.")});
    // Deleting after the replies leaves a thread whose first message is gone.
    w.service().messages().deleteMessage(w.user("bob"), host.id, false);

    const QString introductions = w.channel("admin", QStringLiteral("introductions"),
        Json{{"name", "Introductions"}, {"public", true}, {"description", "New here? Say hello."}},
        {QStringLiteral("admin"), QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
         QStringLiteral("erin")});
    // The count equals the list size, so each line is written once, by authors drawn at random
    // from the four non-admin members. attachmentEvery 0 keeps the channel free of pictures and
    // files, and nothing here is pinned.
    w.conversation(introductions, {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("erin")},
                   kIntroductions, kIntroductions.size(), 0);
}

}  // namespace dev::chat
