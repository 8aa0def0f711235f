#pragma once
// The one transfer behind every request of an address (inside the download cache): it
// streams the body into "<name>.part" in its own folder and renames it to "<name>" when
// complete. Failed or cancelled, it leaves neither file behind.

#include "download_request.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class DownloadTransfer : public QObject {
    Q_OBJECT
public:
    DownloadTransfer(const QString &folder, const QString &fileName, QObject *parent);
    ~DownloadTransfer() override;

    // Sends the request; a failure to begin ends the transfer at once.
    void start(QNetworkAccessManager *network, const QUrl &url);
    void join(DownloadRequest *request);
    // `request` no longer wants the file; the last one leaving cancels the transfer.
    void leave(DownloadRequest *request);
    // Stops the transfer for every request.
    void cancel();

signals:
    // Finished, failed or cancelled: the cache forgets it.
    void ended();

private:
    void readBody();
    void replyFinished();
    void fail(const QString &why);
    void end(DownloadRequest::Status status, const QString &filePathOrError);

    QString m_folder;
    QString m_finalPath;
    QFile m_part;
    QPointer<QNetworkReply> m_reply;
    QList<QPointer<DownloadRequest>> m_requests;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_ended = false;
    bool m_writeFailed = false;
};

}  // namespace platform
