/*
 * Wraps a keyring store and a MemorySecureStore. Each operation goes to the keyring until the
 * first SecureStoreError, after which m_ephemeral stays set and that call and every later one run
 * against memory. Entries already in the keyring are not copied to memory.
 */
#include "fallback_secure_store.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcFallbackStore, "korvi.securestore")

namespace platform {

FallbackSecureStore::FallbackSecureStore(std::unique_ptr<SecureStore> keyring, QObject *parent)
    : SecureStore(parent), m_keyring(std::move(keyring)), m_ephemeral(!m_keyring) {}

FallbackSecureStore::~FallbackSecureStore() = default;

// Only the first failure logs and emits ephemeralChanged; the flag never returns to false.
void FallbackSecureStore::fallBack(const char *why) {
    if (m_ephemeral)
        return;
    qCWarning(lcFallbackStore).noquote()
        << "the keyring failed (" << why << "): the sign-in is kept in memory until the program closes";
    m_ephemeral = true;
    emit ephemeralChanged();
}

// Each operation goes to the keyring while there is one; its failure moves this store
// to memory and the operation is done there instead.
#define KORVI_TRY_KEYRING(call)                   \
    if (!m_ephemeral) {                           \
        QPointer<FallbackSecureStore> self(this); \
        std::string failure;                      \
        try {                                     \
            co_return co_await m_keyring->call;   \
        } catch (const SecureStoreError &e) {     \
            failure = e.what();                   \
        }                                         \
        if (!self)                                \
            throw SecureStoreError(failure);      \
        fallBack(failure.c_str());                \
    }

// If the store is destroyed while the keyring call is pending, the keyring's error is thrown again
// instead of touching this object. Exceptions other than SecureStoreError pass through unchanged.
QCoro::Task<std::optional<QString>> FallbackSecureStore::read(QString key) {
    KORVI_TRY_KEYRING(read(key))
    co_return co_await m_memory.read(key);
}

QCoro::Task<> FallbackSecureStore::write(QString key, QString value) {
    KORVI_TRY_KEYRING(write(key, value))
    co_await m_memory.write(key, value);
}

QCoro::Task<> FallbackSecureStore::remove(QString key) {
    KORVI_TRY_KEYRING(remove(key))
    co_await m_memory.remove(key);
}

QCoro::Task<> FallbackSecureStore::removeAll() {
    KORVI_TRY_KEYRING(removeAll())
    co_await m_memory.removeAll();
}

#undef KORVI_TRY_KEYRING

}  // namespace platform
