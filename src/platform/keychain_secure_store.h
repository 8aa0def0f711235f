#pragma once
// The secure store on the system keyring (Secret Service on Linux, Credential Manager on
// Windows) through qtkeychain. The keyring cannot list entries, so the store keeps the
// names of the keys it wrote in one more entry, and deletes those on removeAll().

#include "secure_store.h"
#include "serial_queue.h"

#include <QStringList>

namespace platform {

class KeychainSecureStore : public SecureStore {
    Q_OBJECT
public:
    // `service` names this program's entries in the keyring; `knownKeys` are always
    // deleted by removeAll(), even when the index of written keys was lost.
    explicit KeychainSecureStore(QString service, QStringList knownKeys = {}, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    // True when a keyring answers; false when none is available on this machine.
    QCoro::Task<bool> probe();

private:
    QCoro::Task<std::optional<QString>> readRaw(QString key);
    QCoro::Task<> writeRaw(QString key, QString value);
    QCoro::Task<> removeRaw(QString key);
    QCoro::Task<QStringList> index();
    QCoro::Task<> saveIndex(QStringList keys);

    QString m_service;
    QStringList m_knownKeys;
    // Keyring jobs run one at a time, so a read sees every write asked for before it.
    SerialQueue m_queue;
};

class FallbackSecureStore;

// Opens the program-wide store: the keyring when one answers, moving to memory for the
// rest of the run if it fails later; memory from the start when none answers.
QCoro::Task<FallbackSecureStore *> openSecureStore(QString service, QStringList knownKeys, QObject *parent);

}  // namespace platform
