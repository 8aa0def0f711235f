#include "secure_store.h"

#include <QPointer>

namespace platform {

namespace {
QPointer<SecureStore> g_instance;
}

SecureStore *SecureStore::instance() {
    return g_instance;
}

void SecureStore::setInstance(SecureStore *store) {
    g_instance = store;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
    m_entries.remove(key);
    co_return;
}

QCoro::Task<> MemorySecureStore::removeAll() {
    m_entries.clear();
    co_return;
}

}  // namespace platform
