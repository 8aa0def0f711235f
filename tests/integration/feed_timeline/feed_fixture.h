#pragma once
// Signed-in members for the timeline's tests: chat and feed clients of a demo account, a
// scope holding them with scripted dialogs and the member's own secure store, timelines
// made on that scope, posts written straight to the service, and what the devserver was
// asked.

#include "lists_fixture.h"

#include "activity_list_model.h"
#include "timeline_screen_state.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"
#include "shell/feed_setup.h"
#include "user.h"

#include <feed_error.h>
#include <wait_for.h>

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using Json = nlohmann::ordered_json;

// Dialogs answered by the test: confirmations, image picks, alerts and snack bars.
class FeedDialogs : public Dialogs {
public:
    bool confirmAnswer = true;
    QStringList confirms;  // question | accept | cancel
    QStringList alerts;    // message | button
    QStringList snacks;
    QList<QStringList> picks;  // the answers of the next image picks
    int pickCount = 0;

    QCoro::Task<bool> confirmDialog(QString, QString question, QString acceptText, QString cancelText) override {
        confirms << question + QStringLiteral(" | ") + acceptText + QStringLiteral(" | ") + cancelText;
        co_return confirmAnswer;
    }
    QCoro::Task<> alert(QString, QString message, QString buttonText) override {
        alerts << message + QStringLiteral(" | ") + buttonText;
        co_return;
    }
    QCoro::Task<QStringList> pickImages() override {
        ++pickCount;
        co_return picks.isEmpty() ? QStringList() : picks.takeFirst();
    }
    void showSnackBar(const QString &text, int, bool) override { snacks << text; }
};

struct FeedMember {
    QString username;
    KorviChatClient *chat = nullptr;
    KorviFeedClient *feed = nullptr;
    FeedDialogs *dialogs = nullptr;
    platform::MemorySecureStore *store = nullptr;
    Scope *scope = nullptr;
    chatkit::User chatUser;
    feedkit::FeedUser feedUser;
    QString id() const { return feedUser.id; }
};

class FeedFixture : public StartedFrame {
public:
    static constexpr int kWaitMs = 20000;

    void stop() {
        m_members.clear();
        StartedFrame::stop();
    }

    FeedMember &member(const QString &username) {
        auto m = std::make_unique<FeedMember>();
        m->username = username;
        const Json json = h->server.login(username);
        const account::User record = account::User::fromJson(json);
        QObject *owner = frame->owner.get();
        m->chat = h->connectedChatClient(username, owner);
        if (!QTest::qWaitFor([&] { return m->chat->currentUser() && !m->chat->currentUser()->role.isEmpty(); }, kWaitMs))
            qFatal("the chat user did not arrive");
        m->chatUser = *m->chat->currentUser();
        m->feed = h->makeFeedClient(h->server.apiKey());
        m->feed->setParent(owner);
        feedkit::FeedUser user;
        user.id = record.streamUserId();
        user.data = feedProfile(m->chatUser);
        m->feedUser = feedkit::waitFor(m->feed->setUser(user, record.feedToken.value_or(QString()), feedProfile(m->chatUser)));
        m->store = new platform::MemorySecureStore(owner);
        QCoro::waitFor(m->store->write(QStringLiteral("user"), QString::fromStdString(json.dump())));
        QCoro::waitFor(m->store->write(QStringLiteral("STREAM_API_KEY"), h->server.apiKey()));
        m->dialogs = new FeedDialogs;
        m->dialogs->setParent(owner);
        Scope::Services services;
        services.chatClient = m->chat;
        services.feedClient = m->feed;
        services.dialogs = m->dialogs;
        services.secureStore = m->store;
        m->scope = new Scope(services, frame->scope, owner);
        m_members.push_back(std::move(m));
        return *m_members.back();
    }

    // A timeline of `m`, started (first load done) unless told otherwise.
    std::unique_ptr<TimelineScreenState> timeline(FeedMember &m, bool start = true, int likeDelayMs = 300) {
        auto state = std::make_unique<TimelineScreenState>(m.feedUser, m.chatUser, m.scope);
        state->setLikeDelayMs(likeDelayMs);
        if (start)
            feedkit::waitFor(state->start());
        return state;
    }

    // Writes a post straight to `writer`'s timeline; gives the stored activity.
    feedkit::Activity post(FeedMember &writer, const QString &text, const Json &attachments = Json::array()) {
        feedkit::NewActivity activity;
        activity.actor = writer.feedUser.ref();
        activity.verb = QStringLiteral("post");
        activity.object = QStringLiteral("1");
        activity.foreignId = QStringLiteral("user:%1:%2").arg(writer.username).arg(++m_posts);
        activity.time = QDateTime::currentDateTimeUtc();
        activity.extraData = Json{{"tweet", text.toStdString()}, {"attachments", attachments}};
        return feedkit::waitFor(writer.feed->flatFeed(QStringLiteral("timeline"), writer.id()).addActivity(activity));
    }

    // Stores a picture as `writer` and gives its stored address.
    QString storeImage(FeedMember &writer, int seed) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return feedkit::waitFor(writer.feed->images().uploadData(png, QStringLiteral("p%1.png").arg(seed),
                                                                 QStringLiteral("image/png")));
    }
    // The attachments entry of stored addresses, each encoded as the program stores it.
    static Json attachmentsOf(const QStringList &urls) {
        Json out = Json::array();
        for (const QString &url : urls)
            out.push_back(Json{{"url", QString::fromLatin1(QUrl::toPercentEncoding(url, "!~*'()")).toStdString()},
                               {"type", "image"}});
        return out;
    }

    // A local file of `name` holding a small PNG (or `bytes` when given).
    QString localFile(const QString &name, const QByteArray &bytes = {}) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        if (bytes.isEmpty()) {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(&file, "PNG");
        } else {
            file.write(bytes);
        }
        return path;
    }

    // Logged requests whose method is `method` and whose path matches `path`.
    QList<Json> requests(const QString &method, const QRegularExpression &path) {
        QList<Json> out;
        for (const Json &request : h->server.loggedRequests())
            if (request.value("method", std::string()) == method.toStdString() &&
                path.match(QString::fromStdString(request.value("path", std::string()))).hasMatch())
                out << request;
        return out;
    }
    // The filters of the chat user queries logged.
    QList<Json> userQueries() {
        QList<Json> out;
        for (const Json &request : requests(QStringLiteral("GET"), QRegularExpression(QStringLiteral("^/users$")))) {
            const Json payload = Json::parse(request["query"].value("payload", std::string("{}")), nullptr, false);
            out << payload;
        }
        return out;
    }

    // Injects feed faults; false when this devserver cannot.
    bool faultFeed(const QString &pathPrefix, int count, int status, int delayMs = 0) {
        Json body{{"count", count}, {"path_prefix", pathPrefix.toStdString()}, {"delay_ms", delayMs}};
        if (status)
            body["status"] = status;
        return h->server.send("POST", QStringLiteral("/_test/feeds/faults"), QByteArray::fromStdString(body.dump())).status == 200;
    }

    // Waits for the editor the timeline opens next.
    static AddActivityDialogState *waitForEditor(TimelineScreenState &timeline) {
        if (!QTest::qWaitFor([&] { return timeline.editor() != nullptr; }, kWaitMs))
            return nullptr;
        return timeline.editor();
    }
    static bool waitLoaded(TimelineScreenState &timeline) {
        return QTest::qWaitFor([&] { return !timeline.loading() && !timeline.refreshing(); }, kWaitMs);
    }
    static QStringList texts(TimelineScreenState &timeline) {
        QStringList out;
        for (ActivityCardState *card : timeline.activities()->cards())
            out << card->text();
        return out;
    }
    static ActivityCardState *cardOf(TimelineScreenState &timeline, const QString &activityId) {
        for (ActivityCardState *card : timeline.activities()->cards())
            if (card->activityId() == activityId)
                return card;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<FeedMember>> m_members;
    QTemporaryDir m_files;
    int m_posts = 0;
};
