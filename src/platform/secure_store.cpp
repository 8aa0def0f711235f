#include "secure_store.h"

#include <QCoroTimer>

#include <chrono>

namespace platform {

namespace {
// Answers on a later turn of the event loop, as a keyring does, so that callers see the
// same order of events with either store.
QCoro::Task<> laterTurn() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
}  // namespace

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    co_await laterTurn();
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
    m_entries.insert(key, value);
    co_await laterTurn();
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
    m_entries.remove(key);
    co_await laterTurn();
}

QCoro::Task<> MemorySecureStore::removeAll() {
    m_entries.clear();
    co_await laterTurn();
}

}  // namespace platform
