#pragma once
// A keyring in memory that fails every call once told to, as a locked keyring whose
// unlock was refused or cancelled does.

#include "secure_store.h"

class ScriptedKeyring : public platform::MemorySecureStore {
public:
    bool failing = false;
    int calls = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        check();
        co_return co_await MemorySecureStore::read(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        check();
        co_await MemorySecureStore::write(key, value);
    }
    QCoro::Task<> remove(QString key) override {
        check();
        co_await MemorySecureStore::remove(key);
    }
    QCoro::Task<> removeAll() override {
        check();
        co_await MemorySecureStore::removeAll();
    }

private:
    void check() {
        ++calls;
        if (failing)
            throw platform::SecureStoreError("keyring: Cannot create an item in a locked collection");
    }
};
