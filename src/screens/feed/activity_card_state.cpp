/*
 * Builds the state one timeline card shows from an activity and the loaded users, and keeps it
 * current as likes are tapped and images arrive. The constructor picks the writer, the shown text
 * and date, and the like state known from the server, then starts reading images in a detached
 * coroutine. Heart taps change the local like at once and reach sendLike through m_likeSender;
 * sendLike waits for any running send, writes only the difference from the last known server
 * state, and rolls back on failure. Edit and delete go through runBusy, which lets one operation
 * run at a time.
 */
#include "activity_card_state.h"

#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "feed/activity_functions.h"
#include "feed/feed_formats.h"
#include "feed/korvi_feed_client.h"
#include "util/get_as.h"

#include <image_provider.h>

#include <QCoroSignal>
#include <QUrl>

#include <algorithm>

// m_likeSender reads m_context, which works because m_context is declared, and so initialised,
// before it; likeDelayMs from the shared context sets its delay.
ActivityCardState::ActivityCardState(feedkit::Activity activity, const QList<chatkit::User> &users,
                                     std::shared_ptr<const ActivityCardContext> context, QObject *parent)
    : QObject(parent), m_activity(std::move(activity)), m_context(std::move(context)),
      m_likeSender([this] { platform::runDetached(sendLike()); }, m_context->likeDelayMs) {
    const QString actor = m_activity.actor.id();
    // The writer is the first user isWriter matches against the actor id; when none matches, the
    // actor id fills both id and name so the card still names someone.
    const auto writer = std::find_if(users.begin(), users.end(),
                                     [&](const chatkit::User &user) { return isWriter(user.id, actor); });
    if (writer != users.end()) {
        m_writer = *writer;
    } else {
        m_writer.id = actor;
        m_writer.name = actor;
    }

    PostContent shown = shownContent(m_activity);
    m_text = shown.text;
    m_postedOn = postedOnLine(m_activity.time);

    // The local and server like values start equal, so a sendLike with no tap in between finds
    // nothing to send.
    m_likeReaction = getReactionsByType(m_activity.ownReactions, QStringLiteral("like"), m_context->feedUserId);
    m_liked = m_likedOnServer = m_likeReaction.has_value();
    // A missing "like" count reads as 0, and a negative one is clamped to 0.
    m_likeCount = m_likeCountOnServer = std::max(0, m_activity.reactionCounts.value(QStringLiteral("like"), 0));

    QList<feedkit::Json> items = std::move(shown.images);
    m_hasImages = !items.isEmpty();
    // Counts every item, including ones without an address, so imageSources can show one empty
    // slot per item before loading ends; for example, 3 items give 3 empty strings.
    m_imagesAskedFor = int(items.size());
    if (m_hasImages)
        platform::runDetached(loadImages(std::move(items)));
    else
        m_imagesReady = true;
}

bool ActivityCardState::editable(const feedkit::Activity &activity) {
    // All three must hold: a valid time, a non-empty foreign id and a "tweet" string in the extra
    // data.
    return activity.time.isValid() && !activity.foreignId.isEmpty() && getAs<QString>(activity.extraData, "tweet").has_value();
}

bool ActivityCardState::canEdit() const {
    return m_context->staff && editable(m_activity);
}

bool ActivityCardState::canDelete() const {
    // Only the writer's removal reaches every follower's copy.
    return m_context->staff && isWriter(m_context->feedUserId, m_activity.actor.id());
}

QStringList ActivityCardState::imageSources() const {
    if (!m_imagesReady)
        return QStringList(m_imagesAskedFor, QString());
    QStringList out;
    // Only pictures that were found are listed, so this can be shorter than the placeholder list;
    // local paths become file URLs and other sources are parsed as given.
    for (const Image &image : m_images)
        out << platform::imageProviderSource(image.local ? QUrl::fromLocalFile(image.source) : QUrl(image.source));
    return out;
}

QCoro::Task<> ActivityCardState::loadImages(QList<feedkit::Json> items) {
    // The card may be destroyed while reads are awaited; members are touched again only after self
    // is checked.
    QPointer<ActivityCardState> self(this);
    // Each slot keeps its item's place, whichever way the picture comes.
    std::vector<std::optional<Image>> places(items.size());
    struct Read {
        int index;
        QString key;
        QCoro::Task<std::optional<QString>> task;
    };
    std::vector<Read> reads;
    // The reader is held by shared_ptr for the whole read, and a throwing read becomes nullopt, so
    // one bad picture does not end the loop.
    auto readOne = [](std::shared_ptr<const feedkit::ImageStorage> reader, QString url) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await reader->get(url);
        } catch (...) {
            co_return std::nullopt;  // only this picture is left out
        }
    };
    for (int i = 0; i < items.size(); ++i) {
        const QString stored = getAs<QString>(items[i], "url").value_or(QString());
        // An item without a "url" leaves its slot empty.
        if (stored.isEmpty())
            continue;
        const QString key = decodeUrlComponent(stored);
        const QString file = m_context->cachedFile ? m_context->cachedFile(key) : QString();
        // A cached file under the decoded key wins over a read; with no cache hit and no reader,
        // the slot stays empty.
        if (!file.isEmpty())
            places[i] = Image{file, true, key};
        else if (m_context->imageReader)
            reads.push_back(Read{i, key, readOne(m_context->imageReader, key)});
    }
    for (Read &read : reads) {
        // Reads are awaited in item order, and only a non-empty fresh address fills a slot.
        std::optional<QString> fresh = co_await std::move(read.task);
        if (fresh && !fresh->isEmpty())
            places[read.index] = Image{*fresh, false, read.key};
    }
    if (!self)
        co_return;
    // Empty slots are dropped but order is kept; for example, items [A, missing, C] give [A, C].
    for (const std::optional<Image> &slot : places)
        if (slot)
            m_images << *slot;
    m_imagesReady = true;
    emit imagesChanged();
}

void ActivityCardState::likeOperate() {
    // Unliking at 0 stays at 0; the count shown moves before any request is made.
    m_likeCount = m_liked ? std::max(0, m_likeCount - 1) : m_likeCount + 1;
    m_liked = !m_liked;
    emit likeChanged();
    // Only the state at send time matters: taps that return to the server state send nothing,
    // because sendLike compares m_liked with m_likedOnServer.
    m_likeSender.debounce();
}

QCoro::Task<> ActivityCardState::sendLike() {
    QPointer<ActivityCardState> self(this);
    // Waiting out a running send keeps at most one add or remove in flight, and the comparison
    // below then sees the newest local state.
    while (self && m_sending)
        co_await qCoro(this, &ActivityCardState::sendFinished);
    if (!self || m_liked == m_likedOnServer || !m_context->feedClient)
        co_return;
    m_sending = true;
    const bool wanted = m_liked;
    const bool before = m_likedOnServer;
    // Recorded as reached before the request is awaited, and restored from `before` if the request
    // fails.
    m_likedOnServer = wanted;
    const feedkit::FeedReactions reactions = m_context->feedClient->reactions();
    std::exception_ptr failure;
    try {
        if (wanted) {
            feedkit::Reaction added = co_await reactions.add(QStringLiteral("like"), m_activity.id, feedkit::Json::object(),
                                                             m_context->feedUserId);
            if (self)
                m_likeReaction = std::move(added);
        } else if (m_likeReaction) {
            const QString id = m_likeReaction->id;
            co_await reactions.remove(id);
            if (self)
                m_likeReaction.reset();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The heart and count go back to the last server state, which also drops taps made during the
    // request; the failure is reported and shown in a snack bar.
    if (failure) {
        m_likedOnServer = before;
        m_liked = before;
        m_likeCount = m_likeCountOnServer;
        emit likeChanged();
        platform::reportError(m_context->reporter, failure);
        if (m_context->dialogs)
            m_context->dialogs->showSnackBar(failureMessage(failure), 3);
    } else {
        // The server count moves by one per successful change, so 4 becomes 5 after an add; the
        // shown count stays as the taps left it.
        m_likeCountOnServer = wanted ? m_likeCountOnServer + 1 : std::max(0, m_likeCountOnServer - 1);
    }
    m_sending = false;
    // This wakes any sendLike or flushLike waiting on m_sending.
    emit sendFinished();
}

QCoro::Task<> ActivityCardState::flushLike() {
    QPointer<ActivityCardState> self(this);
    m_likeSender.flush();
    // Waits through every running send, including one the flush just started, until none is
    // running.
    while (self && m_sending)
        co_await qCoro(this, &ActivityCardState::sendFinished);
}

void ActivityCardState::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> ActivityCardState::runBusy(std::function<QCoro::Task<>(feedkit::Activity)> operation) {
    // An edit or delete started while another runs is ignored, and so is an empty operation.
    if (m_busy || !operation)
        co_return;
    QPointer<ActivityCardState> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await operation(m_activity);
    } catch (...) {
        failure = std::current_exception();
    }
    // Busy is cleared on success and on failure alike, and the failure is then rethrown to whoever
    // awaits this task.
    if (self)
        setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

void ActivityCardState::edit() {
    // canEdit is checked again here, because QML can call edit whatever the property says.
    if (canEdit())
        platform::runDetached(runBusy(m_context->edit));
}

void ActivityCardState::remove() {
    if (canDelete())
        platform::runDetached(runBusy(m_context->remove));
}

void ActivityCardState::showLaunchFailure(const QString &message) {
    if (m_context->dialogs)
        m_context->dialogs->showSnackBar(message, 4);
}
