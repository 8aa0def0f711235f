#pragma once
// One requester's view of a download from the download cache: progress, the outcome and
// the local file. Several requests of one address share one transfer; a request that is
// cancelled or destroyed leaves it, and the transfer stops when none is left. Views bind
// to the properties; C++ awaits result().

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace platform {

class DownloadTransfer;

// Why result() gave no file: the download failed, or it was cancelled.
class DownloadError : public std::runtime_error {
public:
    DownloadError(const QString &what, bool cancelled)
        : std::runtime_error(what.toStdString()), m_cancelled(cancelled) {}
    bool cancelled() const { return m_cancelled; }

private:
    bool m_cancelled;
};

class DownloadRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool running READ running NOTIFY statusChanged)
    Q_PROPERTY(qint64 bytesReceived READ bytesReceived NOTIFY progressChanged)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY progressChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
public:
    enum class Status { Running, Finished, Failed, Cancelled };
    Q_ENUM(Status)
    static inline const QString kCancelledText = QStringLiteral("The download was cancelled.");

    ~DownloadRequest() override;

    QUrl url() const { return m_url; }
    Status status() const { return m_status; }
    bool running() const { return m_status == Status::Running; }
    qint64 bytesReceived() const { return m_received; }
    // -1 while the size is unknown (no length given, or more arrived than announced).
    qint64 bytesTotal() const { return m_total; }
    // True while running without a known size: a spinner rather than a bar.
    bool indeterminate() const { return running() && m_total < 0; }
    // 0..1 of a known size; 1 when finished; 0 otherwise.
    double progress() const;
    // The finished file.
    QString filePath() const { return m_filePath; }
    // Why it failed, for the log: never holds the address (signed addresses carry keys).
    QString errorText() const { return m_errorText; }

    // This requester no longer wants the file. The shared transfer stops when no other
    // request wants it; its partial file is then deleted.
    Q_INVOKABLE void cancel();

    // The finished file's path; raises DownloadError when the download failed or was
    // cancelled (also by clearing the cache, or the request being destroyed).
    QCoro::Task<QString> result();

signals:
    void progressChanged();
    // Emitted once, when the request leaves Running.
    void statusChanged();

private:
    friend class DownloadTransfer;
    friend class DownloadCache;
    DownloadRequest(const QUrl &url, QObject *parent);

    void updateProgress(qint64 received, qint64 total);
    void settle(Status status, const QString &filePathOrError);

    QUrl m_url;
    QPointer<DownloadTransfer> m_transfer;
    Status m_status = Status::Running;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_filePath;
    QString m_errorText;
};

}  // namespace platform
