#pragma once
// The client's offline store, when one is attached, with the writer that feeds it the
// client's changes.

#include "chatkit/offline/offline_writer.h"
#include "chatkit/offline/persistence_client.h"

#include <QPointer>

#include <memory>

namespace chatkit {

class OfflineLink {
public:
    // Attaches the store (not owned); null detaches it.
    void attach(PersistenceClient *store) {
        m_store = store;
        m_writer = store ? std::make_unique<OfflineWriter>(store) : nullptr;
    }
    PersistenceClient *store() const { return m_store; }
    bool isOpen() const { return m_store && m_store->isConnected(); }
    // Null without a store.
    OfflineWriter *writer() const { return m_writer.get(); }

private:
    QPointer<PersistenceClient> m_store;
    std::unique_ptr<OfflineWriter> m_writer;
};

}  // namespace chatkit
