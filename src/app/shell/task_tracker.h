#pragma once
// The start-up tasks and their status lines: each tracked task shows its name with "..."
// while it runs and "OK" once it finished; a failed task stays at "...". Lines keep the
// order in which the tasks started.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>

class TaskTracker : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the shell")
public:
    enum Roles { NameRole = Qt::UserRole + 1, StatusRole, LineRole };
    static inline const QString kRunning = QStringLiteral("...");
    static inline const QString kDone = QStringLiteral("OK");

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The status of a task, or an empty text when it never started.
    QString status(const QString &name) const;
    // "name status" lines in start order.
    QStringList lines() const;

    void setStatus(const QString &name, const QString &status);

    // Marks the task running, then starts it, waits for it, marks it done and passes its
    // result on. The task is made here, so its line comes before any line it starts itself.
    template <typename Start, typename T = typename std::invoke_result_t<Start>::value_type>
    QCoro::Task<T> track(QString name, Start start) {
        setStatus(name, kRunning);
        QPointer<TaskTracker> self(this);
        QCoro::Task<T> task = start();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (self)
                self->setStatus(name, kDone);
        } else {
            T result = co_await std::move(task);
            if (self)
                self->setStatus(name, kDone);
            co_return result;
        }
    }

private:
    QList<std::pair<QString, QString>> m_entries;
};
