#pragma once
// The secure key-value store that holds the sign-in: texts under keys, read, written and
// deleted asynchronously. The program makes one and hands it to whatever keeps the sign-in.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

struct SecureStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SecureStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every operation throws SecureStoreError when the backend fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<> removeAll() = 0;
};

// Keeps the entries in memory for this run only: the store of unit tests, and the
// program's fallback on a machine without a keyring.
class MemorySecureStore : public SecureStore {
    Q_OBJECT
public:
    using SecureStore::SecureStore;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
};

}  // namespace platform
