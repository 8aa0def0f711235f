#pragma once
// A list model filled page by page from the service: the first page on doInitialLoad(),
// the next on loadMore(), with a status and the last error for the views. A reload while
// a page is loading wins: the late page is dropped.

#include <QAbstractListModel>
#include <QCoroTask>

namespace chatkit {

class PagedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY statusChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Status { Initial, Loading, Loaded, LoadingMore, Failed };
    Q_ENUM(Status)

    using QAbstractListModel::QAbstractListModel;

    Status status() const { return m_status; }
    // The first page arrived (from the service, or from the offline store).
    bool isLoaded() const { return m_status == Status::Loaded || m_status == Status::LoadingMore; }
    bool hasMore() const { return m_hasMore; }
    QString errorText() const { return m_errorText; }
    int count() const { return rowCount(); }

    // Loads the first page again, replacing the items. Throws the failure (also kept in
    // errorText, status Failed).
    QCoro::Task<> doInitialLoad();
    // Appends the next page; nothing when there is none or a load is running.
    QCoro::Task<> loadMore();
    // The same for views: failures are kept in errorText only.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void fetchNextPage();

signals:
    void statusChanged();
    void countChanged();

protected:
    // Loads one page; `first` replaces the items, else appends. Returns the number of
    // items the service gave (a short page means there is no more).
    virtual QCoro::Task<int> loadPage(bool first) = 0;
    virtual int pageSize(bool first) const = 0;
    // A superseded load must drop its page: compare before touching the items.
    quint64 loadGeneration() const { return m_generation; }
    void setLoaded(bool hasMore);

private:
    void setStatus(Status status, QString error = {});

    Status m_status = Status::Initial;
    bool m_hasMore = true;
    QString m_errorText;
    quint64 m_generation = 0;
};

}  // namespace chatkit
