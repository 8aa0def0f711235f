/*
 * Moves the Explore tab from no feed, through waiting, to a ready timeline or to a failure with
 * retry. attached starts waitForUsers, which waits for a chat user with a role and for the next
 * feed user, then creates a TimelineScreenState and starts it. retry runs setFeedUserAgain, which
 * reads the stored sign-in, sets the feed user again and waits for users once more. m_waiting and
 * m_timeline keep a second timeline from being built.
 */
#include "feed_home_screen_state.h"

#include "timeline_screen_state.h"

#include "chat/korvi_chat_client.h"
#include "error_reporter.h"
#include "feed/feed_formats.h"
#include "feed/korvi_feed_client.h"
#include "image_provider.h"
#include "secure_store.h"
#include "shell/feed_setup.h"
#include "user.h"

#include <QCoroSignal>
#include <QQmlEngine>

FeedHomeScreenState::FeedHomeScreenState(QObject *parent) : ScreenState(parent) {}

void FeedHomeScreenState::setStatus(Status status, const QString &error) {
    // Emits only when the status or the error text actually changes.
    if (status == m_status && error == m_errorText)
        return;
    m_status = status;
    m_errorText = error;
    emit statusChanged();
}

void FeedHomeScreenState::attached() {
    if (!scope() || !scope()->feedClient()) {
        setStatus(Status::NoFeed);
        return;
    }
    platform::runDetached(waitForUsers());
}

QCoro::Task<> FeedHomeScreenState::waitForUsers() {
    // A call made while one is already waiting, or after the timeline exists, does nothing.
    if (m_waiting || m_timeline)
        co_return;
    m_waiting = true;
    QPointer<FeedHomeScreenState> self(this);
    QPointer<KorviChatClient> chat(scope()->chatClient());
    QPointer<KorviFeedClient> feed(scope()->feedClient());
    // The first chat user whose role is known.
    while (chat && !(chat->currentUser() && !chat->currentUser()->role.isEmpty()))
        co_await qCoro(static_cast<chatkit::ChatClient *>(chat.data()), &chatkit::ChatClient::currentUserChanged);
    // m_waiting is cleared so a later attach can try again.
    if (!self || !chat || !feed) {
        if (self)
            m_waiting = false;
        co_return;
    }
    const chatkit::User chatUser = *chat->currentUser();
    std::optional<feedkit::FeedUser> feedUser;
    try {
        // A failure here shows in the status, which is what makes retry possible.
        feedUser = co_await feed->currentUserStream().next();
    } catch (...) {
        if (self) {
            m_waiting = false;
            setStatus(Status::Failed, failureMessage(std::current_exception()));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_waiting = false;
    // The timeline is a child of this screen state.
    auto *timeline = new TimelineScreenState(*feedUser, chatUser, scope(), this);
    // The cards look pictures up in the program's image cache, where the views keep them.
    if (QPointer<platform::ImageCache> cache = platform::ImageProvider::cacheOf(qmlEngine(this)))
        timeline->setCachedFileLookup([cache](const QString &key) {
            // The cache is held by QPointer, so once it is gone every lookup gives an empty path
            // and the card reads the picture itself.
            return cache ? cache->cachedFile(QUrl(key)) : QString();
        });
    m_timeline = timeline;
    setStatus(Status::Ready);
    // Status is Ready before start is awaited, so the timeline shows while it loads.
    co_await timeline->start();
}

void FeedHomeScreenState::retry() {
    if (m_status == Status::Failed)
        platform::runDetached(setFeedUserAgain());
}

QCoro::Task<> FeedHomeScreenState::setFeedUserAgain() {
    QPointer<FeedHomeScreenState> self(this);
    QPointer<KorviFeedClient> feed(scope()->feedClient());
    KorviChatClient *chat = scope()->chatClient();
    platform::SecureStore *store = scope()->secureStore();
    if (!feed || !chat || !chat->currentUser() || !store)
        co_return;
    const chatkit::User chatUser = *chat->currentUser();
    setStatus(Status::Waiting);
    try {
        // The feed user id falls back to the chat user's id, and a missing account record counts
        // as a failure.
        const std::optional<QString> userId = co_await store->read(QStringLiteral("STREAM_USER_ID"));
        const std::optional<QString> record = co_await store->read(QStringLiteral("user"));
        if (!record)
            throw std::runtime_error("the sign-in holds no account record");
        const account::User user = account::User::fromJsonString(*record);
        feedkit::FeedUser feedUser;
        feedUser.id = userId.value_or(chatUser.id);
        feedUser.data = feedProfile(chatUser);
        if (!feed)
            co_return;
        // The feed token comes from the account record and is empty when the record has none.
        co_await feed->setUser(feedUser, user.feedToken.value_or(QString()), feedProfile(chatUser));
    } catch (...) {
        if (self)
            setStatus(Status::Failed, failureMessage(std::current_exception()));
        co_return;
    }
    // Once set, the users are awaited again, as on the first attach.
    if (self)
        co_await waitForUsers();
}
