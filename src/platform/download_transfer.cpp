#include "download_transfer.h"

#include <QDir>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform {

namespace {

// A stalled transfer fails rather than spin for ever.
constexpr int kStallTimeoutMs = 30000;

int httpStatus(const QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The body's length, when the server gave it for the bytes as they are stored; -1 otherwise
// (no length, or a compressed transfer that arrives longer than announced).
qint64 announcedSize(const QNetworkReply *reply) {
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return -1;
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > 0 ? length : -1;
}

}  // namespace

DownloadTransfer::DownloadTransfer(const QString &folder, const QString &fileName, QObject *parent)
    : QObject(parent), m_folder(folder), m_finalPath(folder + QLatin1Char('/') + fileName),
      m_part(m_finalPath + QStringLiteral(".part")) {}

DownloadTransfer::~DownloadTransfer() {
    if (!m_ended)
        end(DownloadRequest::Status::Cancelled, DownloadRequest::kCancelledText);
}

void DownloadTransfer::start(QNetworkAccessManager *network, const QUrl &url) {
    // Leftovers of an interrupted run would be taken for the file.
    QDir folder(m_folder);
    if (folder.exists())
        folder.removeRecursively();
    if (!QDir().mkpath(m_folder) || !m_part.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("The download folder cannot be written."));
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kStallTimeoutMs);
    m_reply = network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadTransfer::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::replyFinished);
}

void DownloadTransfer::join(DownloadRequest *request) {
    m_requests << request;
    request->m_transfer = this;
    if (m_received > 0)
        request->updateProgress(m_received, m_total);
}

void DownloadTransfer::leave(DownloadRequest *request) {
    m_requests.removeAll(request);
    m_requests.removeAll(nullptr);
    if (m_requests.isEmpty() && !m_ended)
        cancel();
}

void DownloadTransfer::cancel() {
    end(DownloadRequest::Status::Cancelled, DownloadRequest::kCancelledText);
}

void DownloadTransfer::readBody() {
    // Streamed: what arrived goes to the file, so the body is never held whole. An error
    // page is no file; the reply's end reports it.
    const QByteArray chunk = m_reply->readAll();
    if (m_ended || m_writeFailed || httpStatus(m_reply) >= 400 || chunk.isEmpty())
        return;
    if (m_part.write(chunk) != chunk.size()) {
        // Stopped from the event loop, not from inside the reply's own signal.
        m_writeFailed = true;
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("The downloaded file cannot be written.")); },
                                  Qt::QueuedConnection);
        return;
    }
    // Counted here: the reply's own progress signal is rate-limited and can stay behind.
    m_received += chunk.size();
    if (m_total < 0)
        m_total = announcedSize(m_reply);
    for (const QPointer<DownloadRequest> &request : std::as_const(m_requests)) {
        if (request)
            request->updateProgress(m_received, m_total);
    }
}

void DownloadTransfer::replyFinished() {
    if (m_ended)
        return;
    if (const int status = httpStatus(m_reply); status >= 400) {
        fail(QStringLiteral("The server answered %1.").arg(status));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        // The error's own text names the address, which may carry a signature.
        const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_reply->error());
        fail(QStringLiteral("The download failed (%1).").arg(QLatin1String(key ? key : "unknown error")));
        return;
    }
    readBody();
    if (m_ended || m_writeFailed)
        return;
    // A connection closed before the announced length can end the reply without an error.
    if (const qint64 announced = announcedSize(m_reply); announced >= 0 && m_received < announced) {
        fail(QStringLiteral("The download ended after %1 of %2 bytes.").arg(m_received).arg(announced));
        return;
    }
    if (!m_part.flush()) {
        fail(QStringLiteral("The downloaded file cannot be written."));
        return;
    }
    m_part.close();
    QFile::remove(m_finalPath);
    if (!m_part.rename(m_finalPath)) {
        fail(QStringLiteral("The downloaded file cannot be renamed."));
        return;
    }
    end(DownloadRequest::Status::Finished, m_finalPath);
}

void DownloadTransfer::fail(const QString &why) {
    end(DownloadRequest::Status::Failed, why);
}

void DownloadTransfer::end(DownloadRequest::Status status, const QString &filePathOrError) {
    m_ended = true;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    if (status != DownloadRequest::Status::Finished) {
        m_part.close();
        QDir(m_folder).removeRecursively();
    }
    const QList<QPointer<DownloadRequest>> requests = std::exchange(m_requests, {});
    for (const QPointer<DownloadRequest> &request : requests) {
        if (request)
            request->settle(status, filePathOrError);
    }
    emit ended();
}

}  // namespace platform
