#pragma once
// The program's secure store: the system keyring while it works, and memory for the rest
// of the run from the first time it fails (no keyring answers, or its unlock was refused
// or cancelled, or a write was refused). The sign-in then goes on, kept until the program
// closes, and `ephemeralChanged` tells the window to say so.

#include "secure_store.h"

#include <memory>

namespace platform {

class FallbackSecureStore : public SecureStore {
    Q_OBJECT
public:
    // Takes `keyring`; none means memory from the start.
    explicit FallbackSecureStore(std::unique_ptr<SecureStore> keyring, QObject *parent = nullptr);
    ~FallbackSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    // True once the entries live in memory only.
    bool isEphemeral() const { return m_ephemeral; }

signals:
    void ephemeralChanged();

private:
    // Leaves the keyring for this run; `why` is logged (never an entry's value).
    void fallBack(const char *why);

    std::unique_ptr<SecureStore> m_keyring;  // kept to the end: a call of it may still run
    bool m_ephemeral;
    MemorySecureStore m_memory;
};

}  // namespace platform
