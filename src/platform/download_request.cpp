/*
 * Tracks one requester's progress and outcome while a DownloadTransfer does the work. The transfer
 * pushes byte counts in through updateProgress and the final state through settle. Both do nothing
 * once the status has left Running, so statusChanged fires only once. m_transfer points back to
 * the transfer, so that cancelling or destroying the request takes it out of the shared transfer.
 */
#include "download_request.h"

#include "download_transfer.h"
#include "signal_awaiter.h"

namespace platform {

DownloadRequest::DownloadRequest(const QUrl &url, QObject *parent) : QObject(parent), m_url(url) {}

DownloadRequest::~DownloadRequest() {
    if (m_transfer)
        m_transfer->leave(this);
}

double DownloadRequest::progress() const {
    if (m_status == Status::Finished)
        return 1.0;
    // For example, 300 of 1200 bytes gives 0.25; an unknown total (-1) gives 0.
    return m_total > 0 ? double(m_received) / double(m_total) : 0.0;
}

void DownloadRequest::cancel() {
    if (m_status != Status::Running)
        return;
    // The link is cleared first, and leave takes this request out before the transfer may stop, so
    // the Cancelled status below is the one this request ends with.
    if (DownloadTransfer *transfer = m_transfer) {
        m_transfer = nullptr;
        transfer->leave(this);
    }
    settle(Status::Cancelled, kCancelledText);
}

QCoro::Task<QString> DownloadRequest::result() {
    // The request may be deleted during the wait; the QPointer detects that, and the deletion is
    // reported as a cancellation.
    QPointer<DownloadRequest> self(this);
    while (self && self->m_status == Status::Running)
        co_await nextSignal(this, &DownloadRequest::statusChanged);
    if (!self)
        throw DownloadError(kCancelledText, true);
    if (m_status != Status::Finished)
        throw DownloadError(m_errorText, m_status == Status::Cancelled);
    // A copy: this QCoro moves from a named value handed to co_return.
    co_return QString(m_filePath);
}

void DownloadRequest::updateProgress(qint64 received, qint64 total) {
    if (m_status != Status::Running)
        return;
    m_received = received;
    // A total smaller than what arrived is no total (a compressed length, a wrong header).
    m_total = total > 0 && total >= received ? total : -1;
    emit progressChanged();
}

void DownloadRequest::settle(Status status, const QString &filePathOrError) {
    if (m_status != Status::Running)
        return;
    // The link is dropped so that the destructor does not leave a transfer that has already ended.
    m_transfer = nullptr;
    m_status = status;
    if (status == Status::Finished)
        m_filePath = filePathOrError;
    else
        m_errorText = filePathOrError;
    // progressChanged is emitted as well, because progress() jumps to 1 on Finished.
    emit progressChanged();
    emit statusChanged();
}

}  // namespace platform
