#pragma once
// The user's drafts, one per channel and thread: held in memory for this session and
// written through to the offline store, from which the next session reads them back.

#include "chatkit/models/draft.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace chatkit {

class PersistenceClient;

class DraftStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The draft of a channel's composer (or of one thread's), when one is kept.
    std::optional<Draft> draft(const QString &cid, const QString &parentId = {}) const;
    // Keeps `draft` (an empty one removes the draft of its composer).
    void save(Draft draft);

    // Reads the drafts of the store's user (after the store was connected).
    QCoro::Task<> load(PersistenceClient *store);
    // Forgets the drafts held in memory (the store keeps them).
    void unload();
    // Removes every draft, here and in the store (signing out).
    void forgetAll();

signals:
    void draftChanged(const QString &cid, const QString &parentId);

private:
    QHash<QString, Draft> m_drafts;
    QPointer<PersistenceClient> m_store;
};

}  // namespace chatkit
