#pragma once
// One timeline activity as its card shows it: writer, text, images, the "Posted on"
// line and the likes. The timeline's list model owns it for as long as the list key
// stands, so a card scrolled out of view keeps its pending like and its images.
//
// The newest "edit" reaction wins over the activity's own text and images. Likes are
// sent 5 seconds after the last tap, one send at a time; a failed send puts the heart,
// the count and the known server state back as they were.

#include "util/function_proxy.h"

#include <feed_models.h>
#include <image_storage.h>

#include "chatkit/models/user.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class KorviFeedClient;
namespace platform {
class ErrorReporter;
}

class ActivityCardState;

// What every card of one load shares.
struct ActivityCardContext {
    QPointer<KorviFeedClient> feedClient;
    QString feedUserId;
    bool staff = false;
    // Reads stored images; none when the sign-in holds no image token.
    std::shared_ptr<const feedkit::ImageStorage> imageReader;
    // The local file kept under an image's decoded stored address, or empty.
    std::function<QString(const QString &key)> cachedFile;
    QPointer<Dialogs> dialogs;
    platform::ErrorReporter *reporter = nullptr;
    int likeDelayMs = 5000;
    // The timeline's edit and delete operations.
    std::function<QCoro::Task<>(feedkit::Activity)> edit;
    std::function<QCoro::Task<>(feedkit::Activity)> remove;
};

class ActivityCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the timeline")
    Q_PROPERTY(QString activityId READ activityId CONSTANT)
    Q_PROPERTY(QString writerId READ writerId CONSTANT)
    Q_PROPERTY(QString writerName READ writerName CONSTANT)
    Q_PROPERTY(QString writerImage READ writerImage CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString postedOn READ postedOn CONSTANT)
    Q_PROPERTY(bool liked READ liked NOTIFY likeChanged)
    Q_PROPERTY(int likeCount READ likeCount NOTIFY likeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(bool hasImages READ hasImages CONSTANT)
    Q_PROPERTY(bool imagesReady READ imagesReady NOTIFY imagesChanged)
    Q_PROPERTY(QStringList imageSources READ imageSources NOTIFY imagesChanged)
public:
    // One picture of the gallery: shown from a local file or from a fresh address, kept
    // under `cacheKey` (the decoded stored address) either way.
    struct Image {
        QString source;  // a local path or a fresh web address
        bool local = false;
        QString cacheKey;
    };

    ActivityCardState(feedkit::Activity activity, const QList<chatkit::User> &users,
                      std::shared_ptr<const ActivityCardContext> context, QObject *parent = nullptr);

    const feedkit::Activity &activity() const { return m_activity; }
    QString activityId() const { return m_activity.id; }
    QString writerId() const { return m_writer.id; }
    QString writerName() const { return m_writer.displayName(); }
    QString writerImage() const { return m_writer.image; }
    QString text() const { return m_text; }
    QString postedOn() const { return m_postedOn; }
    bool liked() const { return m_liked; }
    bool likedOnServer() const { return m_likedOnServer; }
    int likeCount() const { return m_likeCount; }
    bool busy() const { return m_busy; }
    bool canEdit() const;
    bool canDelete() const;
    bool hasImages() const { return m_hasImages; }
    bool imagesReady() const { return m_imagesReady; }
    const QList<Image> &imageList() const { return m_images; }
    // The Image source of each picture in the post's order; until the pictures are read,
    // one empty source per picture asked for (a page still waiting).
    QStringList imageSources() const;
    bool likePending() const { return m_likeSender.isPending() || m_sending; }

    Q_INVOKABLE void likeOperate();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void remove();
    // A link of the text that would not open: the message goes to the snack bar.
    Q_INVOKABLE void showLaunchFailure(const QString &message);
    // Sends a like still waiting for its quiet time, now, and completes when no send runs.
    QCoro::Task<> flushLike();

    // Whether the activity holds what an edit needs: a time, a foreign id and a text.
    static bool editable(const feedkit::Activity &activity);

signals:
    void likeChanged();
    void busyChanged();
    void imagesChanged();
    void sendFinished();

private:
    QCoro::Task<> loadImages(QList<feedkit::Json> items);
    QCoro::Task<> sendLike();
    QCoro::Task<> runBusy(std::function<QCoro::Task<>(feedkit::Activity)> operation);
    void setBusy(bool busy);

    feedkit::Activity m_activity;
    std::shared_ptr<const ActivityCardContext> m_context;
    chatkit::User m_writer;
    QString m_text;
    QString m_postedOn;
    std::optional<feedkit::Reaction> m_likeReaction;
    bool m_liked = false;
    bool m_likedOnServer = false;
    int m_likeCount = 0;
    int m_likeCountOnServer = 0;
    bool m_sending = false;
    bool m_busy = false;
    bool m_hasImages = false;
    bool m_imagesReady = false;
    int m_imagesAskedFor = 0;
    QList<Image> m_images;
    FunctionProxy m_likeSender;
};
