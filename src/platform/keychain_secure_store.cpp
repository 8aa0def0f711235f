/*
 * Implements the secure store on qtkeychain jobs, each run to its end by one coroutine that turns
 * keyring errors into SecureStoreError. Each public operation takes a turn on a serial queue and
 * holds it until it returns. write and remove keep a JSON list of written keys in a reserved
 * entry, and removeAll combines that list with the known keys to delete everything.
 * openSecureStore probes the keyring once and wraps it, or nothing, in a FallbackSecureStore.
 */
#include "keychain_secure_store.h"
#include "fallback_secure_store.h"
#include "signal_awaiter.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecureStore, "korvi.securestore")

namespace platform {

namespace {

const QString kIndexKey = QStringLiteral("__korvi_keys__");

// Runs a keychain job to its end and turns its error into an exception.
QCoro::Task<> runJob(QKeychain::Job &job, bool notFoundIsError = true) {
    // The job lives in the caller's coroutine frame, so it must not delete itself when it
    // finishes.
    job.setAutoDelete(false);
    job.start();
    co_await nextSignal(&job, &QKeychain::Job::finished);
    // A missing entry passes when notFoundIsError is false; the caller then tells it apart by the
    // job's error.
    if (job.error() == QKeychain::NoError || (!notFoundIsError && job.error() == QKeychain::EntryNotFound))
        co_return;
    throw SecureStoreError(QStringLiteral("keyring: %1").arg(job.errorString()).toStdString());
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QStringList knownKeys, QObject *parent)
    : SecureStore(parent), m_service(std::move(service)), m_knownKeys(std::move(knownKeys)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::readRaw(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job, false);
    // runJob let a missing entry through; here it becomes "no value".
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStore::writeRaw(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await runJob(job);
}

QCoro::Task<> KeychainSecureStore::removeRaw(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job, false);
}

QCoro::Task<QStringList> KeychainSecureStore::index() {
    QStringList keys;
    // A missing index, or text that is not a JSON array, yields no keys.
    if (auto text = co_await readRaw(kIndexKey))
        for (const auto &value : QJsonDocument::fromJson(text->toUtf8()).array())
            keys << value.toString();
    co_return keys;
}

QCoro::Task<> KeychainSecureStore::saveIndex(QStringList keys) {
    co_await writeRaw(kIndexKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    // The turn is held until the coroutine returns, so the jobs of other calls wait for this one.
    auto turn = co_await m_queue.next();
    co_return co_await readRaw(key);
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    auto turn = co_await m_queue.next();
    QStringList keys = co_await index();
    // The index is written before the value, so any value that was stored is already listed for
    // removeAll.
    if (!keys.contains(key)) {
        keys << key;
        co_await saveIndex(keys);
    }
    co_await writeRaw(key, value);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    auto turn = co_await m_queue.next();
    // The entry goes first and the index after, so a key can still be listed after its entry is
    // gone; removeRaw accepts a missing entry.
    co_await removeRaw(key);
    QStringList keys = co_await index();
    if (keys.removeAll(key) > 0)
        co_await saveIndex(keys);
}

QCoro::Task<> KeychainSecureStore::removeAll() {
    auto turn = co_await m_queue.next();
    QStringList keys = co_await index();
    // Known keys are added so that they are deleted even when the index was lost or never held
    // them.
    for (const QString &key : m_knownKeys)
        if (!keys.contains(key))
            keys << key;
    for (const QString &key : keys)
        co_await removeRaw(key);
    // The index itself goes last, after every entry it could name.
    co_await removeRaw(kIndexKey);
}

QCoro::Task<bool> KeychainSecureStore::probe() {
    try {
        // A missing index entry still counts as an answer; only a keyring error makes the probe
        // fail.
        co_await readRaw(kIndexKey);
        co_return true;
    } catch (const SecureStoreError &e) {
        qCWarning(lcSecureStore) << e.what();
        co_return false;
    }
}

QCoro::Task<FallbackSecureStore *> openSecureStore(QString service, QStringList knownKeys, QObject *parent) {
    auto keychain = std::make_unique<KeychainSecureStore>(service, knownKeys);
    // With no keyring, the fallback gets a null store and keeps everything in memory.
    if (!co_await keychain->probe()) {
        qCWarning(lcSecureStore) << "no keyring is available: the sign-in is kept in memory for this run only";
        keychain.reset();
    }
    co_return new FallbackSecureStore(std::move(keychain), parent);
}

}  // namespace platform
