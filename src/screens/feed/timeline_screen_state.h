#pragma once
// The staff timeline ("Explore") of one member: the member's own "timeline" feed, which
// follows the timeline of every staff member, read 25 activities at a time, newest first.
//
// The first load follows every staff timeline the member does not follow yet (never the
// member's own). Every load sends the likes still waiting on the cards first, then reads
// the newest page and the chat users who wrote it, and replaces the cards under a fresh
// list key; only the newest load started may show its result. Scrolling to the end
// appends older pages. Staff add posts, edit them through an "edit" reaction of their
// own, and delete their own posts.

#include "screen_state.h"

#include "activity_card_state.h"
#include "add_activity_dialog_state.h"

#include <flat_feed.h>

#include "chatkit/models/user.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActivityListModel;
Q_MOC_INCLUDE("activity_list_model.h")

class TimelineScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the feed home screen")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY loadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadingChanged)
    Q_PROPERTY(bool staff READ staff CONSTANT)
    Q_PROPERTY(int listKey READ listKey NOTIFY listKeyChanged)
    Q_PROPERTY(ActivityListModel *activities READ activities CONSTANT)
    Q_PROPERTY(AddActivityDialogState *editor READ editor NOTIFY editorChanged)
public:
    static constexpr int kPageSize = 25;
    static constexpr int kStaffPageSize = 100;
    static constexpr int kFollowingLimit = 100;
    static constexpr int kCopyLimit = 100;

    TimelineScreenState(feedkit::FeedUser feedUser, chatkit::User chatUser, Scope *scope, QObject *parent = nullptr);
    ~TimelineScreenState() override;

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool loadingMore() const { return m_loadingMore; }
    bool atEnd() const { return m_atEnd; }
    QString loadError() const { return m_loadError; }
    bool staff() const;
    int listKey() const { return m_listKey; }
    ActivityListModel *activities() const { return m_activities; }
    AddActivityDialogState *editor() const { return m_editor; }
    const QList<chatkit::User> &users() const { return m_users; }
    // Loads started and not ended yet, the superseded ones included.
    int loadsRunning() const { return m_loadsRunning; }
    bool hasImageReader() const { return m_imageReader != nullptr; }

    // Where the cards find pictures kept from earlier reads; set before the first load.
    void setCachedFileLookup(std::function<QString(const QString &)> lookup) { m_cachedFile = std::move(lookup); }
    // The like debounce of the cards made from now on (5 seconds).
    void setLikeDelayMs(int delayMs) { m_likeDelayMs = delayMs; }
    // How many staff one query asks for (100).
    void setStaffPageSize(int size) { m_staffPageSize = size; }
    // The clock of new posts' foreign id and time.
    void setClock(std::function<std::chrono::system_clock::time_point()> clock) { m_clock = std::move(clock); }

    // Builds the image reader and makes the first load (following the staff).
    QCoro::Task<> start();
    // The list stays on screen until the new one arrives.
    Q_INVOKABLE void refresh();
    // The spinner replaces the list until the new one arrives.
    Q_INVOKABLE void reload();
    // The next older page, at the end of the list.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void addActivity();

    QCoro::Task<> loadActivities(bool firstLoad = false, bool pullToRefresh = false);
    QCoro::Task<> loadNextPage();
    QCoro::Task<> addFlow();
    QCoro::Task<> editActivity(feedkit::Activity activity);
    QCoro::Task<> deleteActivity(feedkit::Activity activity);

signals:
    void loadingChanged();
    void listKeyChanged();
    void editorChanged();
    // A load (or page) ended, with or without success.
    void loadFinished();

private:
    QCoro::Task<> buildImageReader();
    QCoro::Task<> followStaff();
    QCoro::Task<QList<chatkit::UserPtr>> queryStaff();
    QCoro::Task<QList<chatkit::User>> queryWriters(QStringList actors);
    QCoro::Task<> flushPendingLikes();
    // Opens the editor and waits until it closes: its result, or none. `removed` comes in
    // as the editor's removed list and goes out as it was at the end.
    QCoro::Task<std::optional<DialogRetuern>> openEditor(DialogRetuern content, QList<DialogImgListItem> *removed,
                                                         bool editing);
    // Opens the editor with `content` until what it gives is saved (a new post, or an edit of
    // `edited`), then reloads the list; a failed save reopens it with the same content.
    QCoro::Task<> saveFromEditor(DialogRetuern content, std::optional<feedkit::Activity> edited);
    QCoro::Task<> writeActivity(DialogRetuern post);
    QCoro::Task<> writeEdit(feedkit::Activity activity, DialogRetuern edit);
    void failed(std::exception_ptr error, bool keepList);
    std::vector<ActivityCardState *> makeCards(const std::vector<feedkit::Activity> &activities);
    std::shared_ptr<const ActivityCardContext> cardContext();
    void setLoading(bool loading, bool refreshing);
    KorviFeedClient *feedClient() const;
    feedkit::FlatFeed &timelineFeed();

    feedkit::FeedUser m_feedUser;
    chatkit::User m_chatUser;
    std::optional<feedkit::FlatFeed> m_timelineFeed;
    std::shared_ptr<const feedkit::ImageStorage> m_imageReader;
    bool m_readerBuilt = false;
    std::function<QString(const QString &)> m_cachedFile;
    std::function<std::chrono::system_clock::time_point()> m_clock = [] { return std::chrono::system_clock::now(); };
    int m_likeDelayMs = 5000;
    int m_staffPageSize = kStaffPageSize;
    std::shared_ptr<const ActivityCardContext> m_context;

    ActivityListModel *m_activities = nullptr;
    QList<chatkit::User> m_users;
    QPointer<AddActivityDialogState> m_editor;
    bool m_staffFollowed = false;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_loadingMore = false;
    bool m_atEnd = false;
    QString m_loadError;
    int m_listKey = 0;
    int m_loadSerial = 0;  // the newest load started
    int m_loadsRunning = 0;
};
