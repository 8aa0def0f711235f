/*
 * Drives the staff timeline screen: it loads pages of the member's timeline feed into a list model
 * of cards, and runs the post, edit and delete flows for staff. Every full load goes through
 * loadActivities, which may first follow staff timelines, then flushes waiting likes, reads the
 * newest page, asks the chat service for its writers and replaces the cards; loadNextPage appends
 * older pages below the last card. Each full load takes a new serial in m_loadSerial, and its
 * result is shown only while that serial is still the newest. Coroutines hold a QPointer to this
 * object and stop after an await if it was destroyed. Posting and editing loop through openEditor
 * until a save succeeds or the member cancels.
 */
#include "timeline_screen_state.h"

#include "activity_list_model.h"

#include "app_config.h"
#include "app_localizations.h"
#include "chat/korvi_chat_client.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "feed/activity_functions.h"
#include "feed/feed_formats.h"
#include "feed/korvi_feed_client.h"
#include "secure_store.h"
#include "user.h"
#include "util/get_as.h"
#include "util/roles.h"

#include <feed_error.h>

#include <QCoroSignal>
#include <QSet>
#include <QScopeGuard>

namespace {

// When getAs gives no value the result is an empty string, which addFlow refuses before opening
// the editor.
QString feedUsername(const feedkit::FeedUser &user) {
    return getAs<QString>(user.data, "username").value_or(QString());
}

// A page of the timeline as the cards need it: with the member's own reactions, the
// counts, the children and the latest reactions.
feedkit::FeedReadOptions pageOptions(int limit) {
    // Offset and id bounds stay at their defaults; loadActivities sets offset and loadNextPage
    // sets idLt.
    feedkit::FeedReadOptions options;
    options.limit = limit;
    options.withOwnReactions = options.withReactionCounts = options.withOwnChildren = options.withRecentReactions = true;
    return options;
}

// The image entries of an edit or post: {"url", "type": "image"} per item; a new upload's
// address is stored encoded as a URL component, a saved one as it was stored.
feedkit::Json imageEntries(const QList<DialogImgListItem> &items) {
    feedkit::Json entries = feedkit::Json::array();
    for (const DialogImgListItem &item : items) {
        // An item of type succeed goes out unchanged, so an image that came from a saved post is
        // never encoded a second time when an edit is saved.
        const QString url = item.type == DialogImgTypeEnum::succeed ? item.url : encodeUrlComponent(item.url);
        entries.push_back(feedkit::Json{{"url", url.toStdString()}, {"type", "image"}});
    }
    return entries;
}

}  // namespace

// The list model is parented to this state, so it lives exactly as long as the screen state.
TimelineScreenState::TimelineScreenState(feedkit::FeedUser feedUser, chatkit::User chatUser, Scope *scope, QObject *parent)
    : ScreenState(parent), m_feedUser(std::move(feedUser)), m_chatUser(std::move(chatUser)),
      m_activities(new ActivityListModel(this)) {
    setScope(scope);
}

TimelineScreenState::~TimelineScreenState() = default;

bool TimelineScreenState::staff() const {
    // Staff rights come from the chat user given at construction and never change, which is why
    // the property is CONSTANT.
    return isAdmin(m_chatUser);
}

KorviFeedClient *TimelineScreenState::feedClient() const {
    // Null without a scope; the write flows check it before they start.
    return scope() ? scope()->feedClient() : nullptr;
}

feedkit::FlatFeed &TimelineScreenState::timelineFeed() {
    // The feed handle is made on first use and cached. A missing client throws, and each caller
    // awaits this inside a try that passes the error to failed().
    if (!m_timelineFeed) {
        if (!feedClient())
            throw std::runtime_error("the feed service is not available");
        m_timelineFeed = feedClient()->flatFeed(QStringLiteral("timeline"), m_feedUser.id);
    }
    return *m_timelineFeed;
}

void TimelineScreenState::setLoading(bool loading, bool refreshing) {
    // Emits only on a real change; the one signal also covers the other properties that notify
    // through loadingChanged.
    if (loading == m_loading && refreshing == m_refreshing)
        return;
    m_loading = loading;
    m_refreshing = refreshing;
    emit loadingChanged();
}

// The reader is built first so the cards made by the first load already get it in their context; a
// list that already has rows is not loaded again.
QCoro::Task<> TimelineScreenState::start() {
    QPointer<TimelineScreenState> self(this);
    co_await buildImageReader();
    if (self && m_activities->rowCount() == 0)
        co_await loadActivities(true);
}

QCoro::Task<> TimelineScreenState::buildImageReader() {
    // m_readerBuilt is set once the reads return, even when a value is missing, so a second
    // start() does not read the store again; it stays false when there is no scope or store.
    if (m_readerBuilt || !scope() || !scope()->secureStore())
        co_return;
    QPointer<TimelineScreenState> self(this);
    platform::SecureStore *store = scope()->secureStore();
    const std::optional<QString> apiKey = co_await store->read(QStringLiteral("STREAM_API_KEY"));
    const std::optional<QString> record = co_await store->read(QStringLiteral("user"));
    // Both reads are awaited in turn, and the state may have been destroyed by the time they
    // return.
    if (!self)
        co_return;
    m_readerBuilt = true;
    if (!apiKey || !record)
        co_return;
    QString token;
    try {
        const account::User user = account::User::fromJsonString(*record);
        // The file token is preferred, then the feed token; without either the token is empty.
        token = user.feedFileToken.value_or(user.feedToken.value_or(QString()));
    } catch (const std::exception &) {
        co_return;  // an unreadable record reads no images
    }
    // Only card contexts made after this point get the reader; cards made earlier keep the null
    // reader they were given.
    m_imageReader = std::make_shared<const feedkit::ImageStorage>(QUrl(scope()->config().feedUrl), *apiKey, token);
}

void TimelineScreenState::refresh() {
    // Following the staff runs again only while it has not yet succeeded, and the cards stay on
    // screen during the load.
    platform::runDetached(loadActivities(!m_staffFollowed, true));
}

void TimelineScreenState::reload() {
    // Unlike refresh, pullToRefresh is false, so the old error is cleared and the full loader
    // replaces the list.
    platform::runDetached(loadActivities(!m_staffFollowed, false));
}

void TimelineScreenState::loadMore() {
    // A call while a load or a page is running does nothing, because of the guards in
    // loadNextPage.
    platform::runDetached(loadNextPage());
}

void TimelineScreenState::addActivity() {
    platform::runDetached(addFlow());
}

// Throws without a chat client; the throw reaches loadActivities through followStaff.
QCoro::Task<QList<chatkit::UserPtr>> TimelineScreenState::queryStaff() {
    KorviChatClient *chat = scope()->chatClient();
    if (!chat)
        throw std::runtime_error("the chat service is not available");
    QPointer<KorviChatClient> guard(chat);
    QList<chatkit::UserPtr> staff;
    // Paged: one answer holds at most a page of staff.
    const int pageSize = m_staffPageSize;
    // The loop ends on a short page. With a page size of 100, answers of 100 and then 37 users
    // make two queries and 137 users; if the last page holds exactly 100, one more query returns
    // nothing.
    for (int offset = 0;; offset += pageSize) {
        chatkit::QueryUsersOptions options;
        options.limit = pageSize;
        options.offset = offset;
        const QList<chatkit::UserPtr> page = co_await guard->queryUsers(staffFilter(), chatkit::Json::array(), options);
        staff << page;
        if (page.size() < pageSize || !guard)
            break;
    }
    co_return staff;
}

QCoro::Task<> TimelineScreenState::followStaff() {
    QPointer<TimelineScreenState> self(this);
    const QList<chatkit::UserPtr> staff = co_await queryStaff();
    if (!self || staff.isEmpty())
        co_return;
    // One read of kFollowingLimit follows from offset 0 gives the timelines already followed.
    const std::vector<feedkit::Follow> follows = co_await timelineFeed().following(kFollowingLimit, 0);
    if (!self)
        co_return;
    // Target ids have the form "timeline:" plus the user id, which is the form the check below
    // builds.
    QSet<QString> targets;
    for (const feedkit::Follow &follow : follows)
        targets.insert(follow.targetId);
    QStringList missing;
    for (const chatkit::UserPtr &user : staff) {
        // Skipped are null entries, the member's own account, ids already listed from an earlier
        // staff page, and timelines already followed.
        if (!user || user->id == m_chatUser.id || missing.contains(user->id) ||
            targets.contains(QStringLiteral("timeline:") + user->id))
            continue;
        missing << user->id;
    }
    // Side by side; every follow ends before a failure is passed on.
    std::vector<QCoro::Task<>> running;
    // Each follow task starts when it is created, so all requests are in flight before the first
    // await below.
    for (const QString &id : missing)
        running.push_back(timelineFeed().follow(feedClient()->flatFeed(QStringLiteral("timeline"), id), kCopyLimit));
    std::exception_ptr failure;
    for (QCoro::Task<> &task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            // Only the first failure is kept and rethrown after every task has ended, so
            // loadActivities leaves m_staffFollowed false and the next refresh tries again.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QList<chatkit::User>> TimelineScreenState::queryWriters(QStringList actors) {
    QList<chatkit::User> users;
    const chatkit::Json filter = writersFilter(actors);
    KorviChatClient *chat = scope()->chatClient();
    // A null filter or a missing chat client gives an empty list and sends no query.
    if (filter.is_null() || !chat)
        co_return users;
    const QList<chatkit::UserPtr> found = co_await chat->queryUsers(filter);
    // Null entries are dropped and the rest are copied into the result by value.
    for (const chatkit::UserPtr &user : found)
        if (user)
            users << *user;
    co_return users;
}

QCoro::Task<> TimelineScreenState::flushPendingLikes() {
    std::vector<QCoro::Task<>> sends;
    // Every flush is started in this loop and awaited in the next, so the sends overlap instead of
    // running one after another.
    for (ActivityCardState *card : m_activities->cards())
        if (card->likePending())
            sends.push_back(card->flushLike());
    for (QCoro::Task<> &send : sends)
        co_await std::move(send);
}

// All values are copied when the context is made, so setLikeDelayMs or a later image reader affect
// only cards made afterwards.
std::shared_ptr<const ActivityCardContext> TimelineScreenState::cardContext() {
    auto context = std::make_shared<ActivityCardContext>();
    context->feedClient = feedClient();
    context->feedUserId = m_feedUser.id;
    context->staff = staff();
    context->imageReader = m_imageReader;
    context->cachedFile = m_cachedFile;
    context->dialogs = scope() ? scope()->dialogs() : nullptr;
    context->reporter = scope() ? scope()->reporter() : nullptr;
    context->likeDelayMs = m_likeDelayMs;
    QPointer<TimelineScreenState> self(this);
    // The callbacks hold only a QPointer: a card that outlives the screen gets an empty task that
    // is already finished instead of a call into a destroyed object.
    context->edit = [self](feedkit::Activity activity) {
        return self ? self->editActivity(std::move(activity)) : []() -> QCoro::Task<> { co_return; }();
    };
    context->remove = [self](feedkit::Activity activity) {
        return self ? self->deleteActivity(std::move(activity)) : []() -> QCoro::Task<> { co_return; }();
    };
    return context;
}

std::vector<ActivityCardState *> TimelineScreenState::makeCards(const std::vector<feedkit::Activity> &activities) {
    // One context is shared by every card of the batch.
    const std::shared_ptr<const ActivityCardContext> context = cardContext();
    std::vector<ActivityCardState *> cards;
    for (const feedkit::Activity &activity : activities)
        cards.push_back(new ActivityCardState(activity, m_users, context));
    return cards;
}

void TimelineScreenState::failed(std::exception_ptr error, bool keepList) {
    // Every failure is reported. keepList picks how the member sees it: a snack bar over the cards
    // that stay, or loadError, which replaces the list.
    platform::reportError(scope() ? scope()->reporter() : nullptr, error);
    const QString message = failureMessage(error);
    if (keepList) {
        if (scope() && scope()->dialogs())
            scope()->dialogs()->showSnackBar(message, 4);
    } else {
        m_loadError = message;
    }
}

QCoro::Task<> TimelineScreenState::loadActivities(bool firstLoad, bool pullToRefresh) {
    QPointer<TimelineScreenState> self(this);
    // The serial and the running count are taken before the first await, so a load started during
    // any later await makes this one superseded.
    const int serial = ++m_loadSerial;
    ++m_loadsRunning;
    // Counts this load out on every way it ends.
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_loadsRunning;
    });
    // A reload clears the old error and shows the full loader; a pull to refresh keeps m_loading
    // as it is and only raises the refreshing flag.
    if (!pullToRefresh) {
        m_loadError.clear();
        setLoading(true, false);
    } else {
        setLoading(m_loading, true);
    }
    try {
        // The following counts as done only on success: a throw skips the assignment and lands in
        // the catch below.
        if (firstLoad && !m_staffFollowed) {
            co_await followStaff();
            if (!self)
                co_return;
            m_staffFollowed = true;
        }
        // A like still waiting reaches the service before the page is read.
        co_await flushPendingLikes();
        if (!self)
            co_return;
        feedkit::FeedReadOptions options = pageOptions(kPageSize);
        // Offset 0 always reads the newest page; loadNextPage pages by id instead.
        options.offset = 0;
        feedkit::ActivitiesPage page = co_await timelineFeed().getEnrichedActivities(options);
        if (!self)
            co_return;
        QStringList actors;
        for (const feedkit::Activity &activity : page.results)
            actors << activity.actor.id();
        QList<chatkit::User> users = co_await queryWriters(actors);
        if (!self || serial != m_loadSerial)
            co_return;  // a newer load owns the list
        m_users = std::move(users);
        // A full page of 25 leaves m_atEnd false and 24 or fewer sets it, so a feed of exactly 25
        // costs one extra, empty page read.
        m_atEnd = int(page.results.size()) < kPageSize;
        m_loadError.clear();
        m_activities->replace(makeCards(page.results));
        // A new key tells the view that the list was replaced rather than extended, and
        // loadNextPage compares it to drop pages read for an older list.
        ++m_listKey;
        emit listKeyChanged();
    } catch (...) {
        if (!self)
            co_return;
        // A superseded load reports nothing, so only the newest load's error reaches the member.
        if (serial == m_loadSerial)
            failed(std::current_exception(), pullToRefresh);
    }
    // Only the newest load clears the loading flags and signals the end, so the spinner stays
    // while a newer load is still running.
    if (!self || serial != m_loadSerial)
        co_return;
    setLoading(false, false);
    emit loadFinished();
}

QCoro::Task<> TimelineScreenState::loadNextPage() {
    // Nothing happens while a full load or another page is running, after the end was reached, or
    // with an empty list, which has no last id to page from.
    if (m_loading || m_loadingMore || m_atEnd || m_activities->rowCount() == 0)
        co_return;
    QPointer<TimelineScreenState> self(this);
    // The serial and the key are taken now to notice a full load or a replacement that happens
    // while this page is read.
    const int serial = m_loadSerial;
    const int key = m_listKey;
    m_loadingMore = true;
    emit loadingChanged();
    try {
        feedkit::FeedReadOptions options = pageOptions(kPageSize);
        // Paging by the last card's id instead of an offset keeps a post added at the top in the
        // meantime from shifting the page.
        options.idLt = m_activities->cardAt(m_activities->rowCount() - 1)->activityId();
        feedkit::ActivitiesPage page = co_await timelineFeed().getEnrichedActivities(options);
        if (!self)
            co_return;
        // Only writers not met yet are asked for.
        QStringList actors;
        for (const feedkit::Activity &activity : page.results) {
            // m_users is matched on the id that actorUserId gives, while the query below still
            // takes the raw actor ids.
            const QString id = actorUserId(activity.actor.id());
            const bool known = std::any_of(m_users.begin(), m_users.end(),
                                           [&](const chatkit::User &user) { return user.id == id; });
            if (!known)
                actors << activity.actor.id();
        }
        QList<chatkit::User> users = co_await queryWriters(actors);
        if (!self)
            co_return;
        // A page read for a list that was replaced in the meantime is dropped, so its cards never
        // land below an unrelated list.
        if (serial == m_loadSerial && key == m_listKey) {
            m_users << users;
            m_atEnd = int(page.results.size()) < kPageSize;
            m_activities->append(makeCards(page.results));
        }
    } catch (...) {
        if (!self)
            co_return;
        // A failed page always keeps the cards and shows a snack bar, whatever the serial.
        failed(std::current_exception(), true);
    }
    // These run after success, failure and a dropped page alike, but not once the state is
    // destroyed.
    m_loadingMore = false;
    emit loadingChanged();
    emit loadFinished();
}

QCoro::Task<std::optional<DialogRetuern>> TimelineScreenState::openEditor(DialogRetuern content,
                                                                          QList<DialogImgListItem> *removed, bool editing) {
    QPointer<TimelineScreenState> self(this);
    AddActivityDialogState::Services services;
    // Callers get here only after feedClient() was non-null, which needs a scope.
    services.dialogs = scope()->dialogs();
    services.texts = &scope()->texts();
    services.reporter = scope()->reporter();
    if (feedClient())
        services.storage = feedClient()->images();
    // Only one editor exists at a time: one that is still open is closed before the new one is
    // made.
    if (m_editor)
        m_editor->close();
    auto *editor = new AddActivityDialogState(std::move(services), std::move(content), *removed, editing, this);
    m_editor = editor;
    emit editorChanged();
    QPointer<AddActivityDialogState> guard(editor);
    // The wait is skipped when the editor is already closed, because a closed signal that has
    // already been sent never arrives.
    if (!editor->isClosed())
        co_await qCoro(editor, &AddActivityDialogState::closed);
    if (!self || !guard)
        co_return std::nullopt;
    std::optional<DialogRetuern> result = guard->result();
    *removed = guard->removedList();
    // The field is cleared only if no newer editor has replaced this one in the meantime.
    if (m_editor == guard) {
        m_editor = nullptr;
        emit editorChanged();
    }
    // Deleted later, once its result and removed list have been read.
    guard->deleteLater();
    co_return result;
}

QCoro::Task<> TimelineScreenState::addFlow() {
    if (!staff() || !feedClient())
        co_return;  // only staff write the timeline
    const QString username = feedUsername(m_feedUser);
    if (username.isEmpty()) {
        // Checked before anything is typed: the post could not be written.
        failed(std::make_exception_ptr(std::runtime_error("the feed user has no \"username\"")), true);
        co_return;
    }
    // Empty content opens a blank editor, and with no edited activity the save writes a new post.
    DialogRetuern empty;
    co_await saveFromEditor(std::move(empty), std::nullopt);
}

QCoro::Task<> TimelineScreenState::saveFromEditor(DialogRetuern content, std::optional<feedkit::Activity> edited) {
    QPointer<TimelineScreenState> self(this);
    QList<DialogImgListItem> removed;
    // Each pass opens the editor. A cancel ends the flow without a reload, a successful save
    // breaks out to the reload, and a failure loops with the same content.
    for (;;) {
        std::optional<DialogRetuern> result = co_await openEditor(content, &removed, edited.has_value());
        if (!self || !result)
            co_return;
        try {
            if (edited)
                co_await writeEdit(*edited, *result);
            else
                co_await writeActivity(*result);
            if (!self)
                co_return;
            // Only once saved: a failed save reopens the editor with these images still in it.
            AddActivityDialogState::deleteInBackground(feedClient()->images(), removed);
            break;
        } catch (...) {
            if (!self)
                co_return;
            failed(std::current_exception(), true);
            content = *result;  // the editor comes back with the same text and images
        }
    }
    // A pull to refresh, so the cards stay on screen while the new page arrives.
    co_await loadActivities(false, true);
}

QCoro::Task<> TimelineScreenState::writeActivity(DialogRetuern post) {
    const QString username = feedUsername(m_feedUser);
    // One instant from the settable clock feeds both the foreign id and the time, so the two
    // always agree.
    const std::chrono::system_clock::time_point now = m_clock();
    // Milliseconds since the epoch: an instant 1.5 seconds after it gives 1500, which becomes a
    // UTC QDateTime below.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    feedkit::NewActivity activity;
    activity.actor = m_feedUser.ref();
    activity.verb = QStringLiteral("post");
    activity.object = QStringLiteral("1");
    // The foreign id is "user:", the username, a colon and the stamp that newYorkStamp makes from
    // the same instant.
    activity.foreignId = QStringLiteral("user:") + username + QLatin1Char(':') + newYorkStamp(now);
    activity.time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    activity.extraData = feedkit::Json{{"tweet", post.message.toStdString()},
                                       {"korvi_name", m_chatUser.name.toStdString()},
                                       {"feed_name", username.toStdString()},
                                       {"attachments", imageEntries(post.imgList)}};
    co_await timelineFeed().addActivity(std::move(activity));
}

QCoro::Task<> TimelineScreenState::editActivity(feedkit::Activity activity) {
    // Only staff may edit, and only activities that ActivityCardState::editable accepts.
    if (!staff() || !feedClient() || !ActivityCardState::editable(activity))
        co_return;
    // The editor starts from the text and images that shownContent gives for the activity.
    const PostContent shown = shownContent(activity);
    DialogRetuern content;
    content.message = shown.text;
    for (const feedkit::Json &item : shown.images)
        if (const std::optional<QString> url = getAs<QString>(item, "url"))
            content.imgList.append({*url, DialogImgTypeEnum::succeed});
    co_await saveFromEditor(std::move(content), std::move(activity));
}

QCoro::Task<> TimelineScreenState::writeEdit(feedkit::Activity activity, DialogRetuern edit) {
    // Edits store their images under "img", while new posts use "attachments".
    const feedkit::Json data{{"tweet", edit.message.toStdString()}, {"img", imageEntries(edit.imgList)}};
    const feedkit::FeedReactions reactions = feedClient()->reactions();
    // The service lets a user change only their own reactions: a colleague's edit is
    // followed by one of ours, and the newest edit is the one shown.
    const std::optional<feedkit::Reaction> shown = getReactionsByType(activity.latestReactions, QStringLiteral("edit"));
    // If the newest edit reaction is the member's own, it is updated in place; if it belongs to a
    // colleague or there is none, a new edit reaction by the member is added and becomes the
    // newest.
    if (shown && shown->userId == m_feedUser.id)
        co_await reactions.update(shown->id, data);
    else
        co_await reactions.add(QStringLiteral("edit"), activity.id, data, m_feedUser.id);
}

QCoro::Task<> TimelineScreenState::deleteActivity(feedkit::Activity activity) {
    // Only staff may delete, and only activities whose actor isWriter matches to the member.
    if (!staff() || !feedClient() || !isWriter(m_feedUser.id, activity.actor.id()))
        co_return;
    QPointer<TimelineScreenState> self(this);
    Dialogs *dialogs = scope()->dialogs();
    const AppLocalizations &texts = scope()->texts();
    // Nothing is removed until the member confirms; a cancel, or a state destroyed during the
    // dialog, ends the flow.
    const bool confirmed = co_await dialogs->confirmDialog(QString(), texts.deleteFeedHint(), texts.ok(), texts.cancel());
    if (!self || !confirmed)
        co_return;
    try {
        co_await timelineFeed().removeActivityById(activity.id);
    } catch (...) {
        if (self)
            failed(std::current_exception(), true);
        // A failed delete shows a snack bar and does not reload the list.
        co_return;
    }
    if (self)
        co_await loadActivities(false, true);
}
