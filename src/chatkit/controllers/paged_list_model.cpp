/*
 * Drives page loads for list models. doInitialLoad and loadMore call the subclass's loadPage and
 * turn the returned count into a status and hasMore. A generation counter makes a load ignore its
 * result when a newer initial load has started. refresh and fetchNextPage run the same coroutines
 * detached, so their failures are only logged.
 */
#include "chatkit/controllers/paged_list_model.h"

#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

#include <QPointer>

namespace chatkit {

void PagedListModel::setStatus(Status status, QString error) {
    m_status = status;
    m_errorText = std::move(error);
    emit statusChanged();
}

void PagedListModel::setLoaded(bool hasMore) {
    m_hasMore = hasMore;
    setStatus(Status::Loaded);
}

QCoro::Task<> PagedListModel::doInitialLoad() {
    QPointer<PagedListModel> self(this);
    // Only the initial load bumps the generation, so it supersedes any running load; loadMore
    // reuses the current value and never cancels another load.
    const quint64 generation = ++m_generation;
    if (!isLoaded())
        setStatus(Status::Loading);  // a refresh keeps showing what it has
    try {
        const int received = co_await loadPage(true);
        if (!self || generation != m_generation)
            co_return;
        // A full page keeps hasMore true. For example, with pageSize 30, receiving 30 keeps it
        // true and receiving 29 ends paging.
        setLoaded(received >= pageSize(true));
    } catch (const std::exception &e) {
        // Items already shown (a stored copy, an earlier load) stay usable.
        if (self && generation == m_generation)
            setStatus(rowCount() > 0 ? Status::Loaded : Status::Failed, QString::fromUtf8(e.what()));
        // Rethrown after the status is recorded, so callers that await the task still see the
        // failure.
        throw;
    }
}

QCoro::Task<> PagedListModel::loadMore() {
    // Runs only from Loaded, which blocks a second loadMore during LoadingMore and any loadMore
    // before the first page arrives.
    if (!m_hasMore || m_status != Status::Loaded)
        co_return;
    QPointer<PagedListModel> self(this);
    const quint64 generation = m_generation;
    setStatus(Status::LoadingMore);
    try {
        const int received = co_await loadPage(false);
        if (!self || generation != m_generation)
            co_return;
        setLoaded(received >= pageSize(false));
    } catch (const std::exception &e) {
        if (self && generation == m_generation) {
            m_status = Status::Loaded;  // the loaded items stay usable
            m_errorText = QString::fromUtf8(e.what());
            emit statusChanged();
        }
        throw;
    }
}

void PagedListModel::refresh() {
    runDetached(doInitialLoad(), QStringLiteral("loading a list"));
}

void PagedListModel::fetchNextPage() {
    runDetached(loadMore(), QStringLiteral("loading the next page"));
}

}  // namespace chatkit
