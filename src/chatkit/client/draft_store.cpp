/*
 * Keeps drafts in a hash keyed by Draft::keyOf(cid, parentId). save writes each real change
 * through to the persistence client while it is connected and signals draftChanged, load fills the
 * hash from the store without overwriting drafts saved meanwhile, and unload and forgetAll empty
 * it.
 */
#include "chatkit/client/draft_store.h"

#include "chatkit/core/log.h"
#include "chatkit/offline/persistence_client.h"

namespace chatkit {

std::optional<Draft> DraftStore::draft(const QString &cid, const QString &parentId) const {
    const auto it = m_drafts.constFind(Draft::keyOf(cid, parentId));
    if (it == m_drafts.cend())
        return std::nullopt;
    return *it;
}

void DraftStore::save(Draft draft) {
    // A draft with no channel id is dropped with no write and no signal.
    if (draft.cid.isEmpty())
        return;
    const QString key = draft.key();
    const auto known = m_drafts.constFind(key);
    // An empty draft removes its key; removing a key that isn't held does nothing, with no write
    // and no signal.
    if (draft.isEmpty()) {
        if (known == m_drafts.cend())
            return;
        m_drafts.remove(key);
    } else {
        // Same text and same quoted message id (empty when none) count as unchanged, so there is
        // no new timestamp, write or signal.
        if (known != m_drafts.cend() && known->text == draft.text &&
            (known->quotedMessage ? known->quotedMessage->id : QString()) ==
                (draft.quotedMessage ? draft.quotedMessage->id : QString()))
            return;
        draft.updatedAt = nowTimestamp();
        m_drafts.insert(key, draft);
    }
    if (m_store && m_store->isConnected()) {
        PersistenceBatch batch;
        // For a removal the batch carries the empty draft.
        batch.drafts.append(draft);
        m_store->write(std::move(batch));
    }
    emit draftChanged(draft.cid, draft.parentId);
}

QCoro::Task<> DraftStore::load(PersistenceClient *store) {
    m_store = store;
    if (!store || !store->isConnected())
        co_return;
    // The DraftStore may be destroyed while the read is pending; self tells us not to touch
    // members then. A failed read is logged and leaves stored empty.
    QPointer<DraftStore> self(this);
    QList<Draft> stored;
    try {
        stored = co_await store->drafts();
    } catch (const std::exception &e) {
        qCWarning(lcChat) << "reading the drafts failed:" << e.what();
    }
    if (!self)
        co_return;
    for (const Draft &d : std::as_const(stored)) {
        // A draft written during the read is newer than the stored one.
        if (m_drafts.contains(d.key()))
            continue;
        m_drafts.insert(d.key(), d);
        emit draftChanged(d.cid, d.parentId);
    }
}

void DraftStore::unload() {
    m_drafts.clear();
    m_store = nullptr;
}

void DraftStore::forgetAll() {
    m_drafts.clear();
    if (m_store && m_store->isConnected()) {
        PersistenceBatch batch;
        batch.forgetDrafts = true;
        m_store->write(std::move(batch));
    }
}

}  // namespace chatkit
