// The loaded part of a channel's history stays one unbroken run: pages merge as ranged
// inserts (a view keeps its place), a jump to an old message replaces it, newer pages
// lead back to the newest without a gap. The composer keeps drafts across a restart,
// edits sent messages, and a failed send retried is delivered once.

#include "chat_server.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/draft_store.h"
#include "chatkit/controllers/message_input_controller.h"
#include "chatkit/controllers/message_list_model.h"
#include "chatkit/offline/sqlite_persistence_client.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace chatkit;
using testing::syncWait;

namespace {

// Query options that load only the newest `limit` messages when a handle starts watching a
// channel.
ChannelQueryOptions newest(int limit) {
    ChannelQueryOptions options;
    options.messages.limit = limit;
    return options;
}

}  // namespace

class WindowTest : public ChatServerTest {
    Q_OBJECT

    QString bigId;        // a channel of 10,000 messages
    // Because this list is oldest first, bigIds[i] is the i-th message ever sent, and a window can
    // be checked as a slice such as bigIds.mid(start, 30).
    QStringList bigIds;   // its messages, oldest first

    // Seeds `count` messages through the devserver's test endpoint, addressing the channel as
    // "messaging:<id>". It returns the ids in the order the answer lists them, which the tests
    // treat as oldest first.
    QStringList seed(const QString &channelId, int count) {
        const Json answer = server.call("POST", QStringLiteral("/_test/chat/seed_messages"),
                                        {{"cid", ("messaging:" + channelId).toStdString()}, {"count", count}});
        QStringList out;
        for (const auto &id : answer["ids"])
            out << QString::fromStdString(id.get<std::string>());
        return out;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(startWithAlice(&error), qPrintable(error));
        // The long channel is created and seeded once here. The jump test and the day-role test
        // both read it instead of seeding their own.
        bigId = watchedChannel(*alice, QStringLiteral("big"), {a.userId, b.userId})->id();
        bigIds = seed(bigId, 10000);
        QCOMPARE(bigIds.size(), 10000);
    }
    // Runs before each test function and clears any request failures one test asked for, so they
    // cannot leak into the next.
    void init() { server.clearFaults(); }

    // Older pages arrive as one ranged insert each, in both row orders, never a reset.
    void olderPagesInsertRanges() {
        const QString id = watchedChannel(*alice, QStringLiteral("pages"), {a.userId, b.userId})->id();
        const QStringList seeded = seed(id, 100);
        auto client = server.connected(QStringLiteral("alice"));
        Channel *channel = watchedHandle(*client, id, newest(30));
        ChannelState *state = channel->state();
        // With 100 messages seeded and newest(30), the window holds seeded[70..99]. Older messages
        // exist, and nothing is newer.
        QCOMPARE(messageIds(state), seeded.mid(70));
        QVERIFY(state->hasOlderMessages());
        QVERIFY(!state->hasNewerMessages());

        // Two models share one state, one of them flipped to newest first. This checks that a
        // loaded page is a single ranged insert in either row order.
        MessageListModel oldestFirst(state);
        MessageListModel newestFirst(state);
        newestFirst.setNewestFirst(true);
        QSignalSpy resets(&oldestFirst, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&oldestFirst, &QAbstractItemModel::rowsInserted);
        QSignalSpy newestInserts(&newestFirst, &QAbstractItemModel::rowsInserted);
        QCOMPARE(syncWait(channel->loadOlderMessages(30)), 30);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        // The rowsInserted arguments are (parent, first, last). Oldest first, the 30 older
        // messages go on top at rows 0..29. Newest first, they land below the 30 already shown, at
        // rows 30..59.
        QCOMPARE(inserts.at(0).at(1).toInt(), 0);
        QCOMPARE(inserts.at(0).at(2).toInt(), 29);
        QCOMPARE(newestInserts.count(), 1);
        QCOMPARE(newestInserts.at(0).at(1).toInt(), 30);
        QCOMPARE(newestInserts.at(0).at(2).toInt(), 59);
        // Sixty messages are now loaded. Newest-first row 0 is seeded[99], and row 59 is the
        // oldest loaded, seeded[100 - 60] = seeded[40].
        QCOMPARE(newestFirst.data(newestFirst.index(0), MessageListModel::IdRole).toString(), seeded.last());
        QCOMPARE(newestFirst.data(newestFirst.index(59), MessageListModel::IdRole).toString(), seeded.at(40));

        // The 70 remaining messages come as pages of 30, 30 and 10, with still no reset. One more
        // load after the start of history returns 0.
        while (state->hasOlderMessages())
            syncWait(channel->loadOlderMessages(30));
        QCOMPARE(messageIds(state), seeded);
        QCOMPARE(oldestFirst.rowCount(), 100);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(syncWait(channel->loadOlderMessages(30)), 0);
    }

    // Opening an old message of a long history: the window is replaced around it, newer
    // pages lead back to the newest with nothing skipped; a message sent meanwhile
    // waits outside the window until the newest are reached.
    void jumpToAnOldMessageAndBack() {
        auto client = server.connected(QStringLiteral("alice"));
        Channel *channel = watchedHandle(*client, bigId, newest(30));
        ChannelState *state = channel->state();
        MessageListModel model(state);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // Loading 30 around index 1234 puts bigIds[1219..1248] in the window, with the target at
        // position 15. The window is replaced rather than extended, which shows as exactly one
        // reset.
        const int target = 1234;
        syncWait(channel->loadMessagesAround(bigIds[target], 30));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(messageIds(state), bigIds.mid(target - 15, 30));
        QVERIFY(state->hasOlderMessages());
        QVERIFY(state->hasNewerMessages());
        QCOMPARE(model.rowOf(bigIds[target]), 15);

        // Another member writes: it stays out of the window, but is the channel's last.
        auto bob = server.connected(QStringLiteral("bob"));
        // Bob only needs a handle to send through, so his handle loads a single message.
        Channel *theirs = watchedHandle(*bob, bigId, newest(1));
        const QString fresh = syncWait(theirs->sendMessage(textMessage(QStringLiteral("while you read")))).id;
        // Bob's message reaches alice as an event, hence the retry. lastMessage follows the
        // channel's newest even while the window shows old history.
        QTRY_COMPARE(state->lastMessage()->id, fresh);
        QVERIFY(!state->messages().contains(fresh));
        QCOMPARE(messageIds(state), bigIds.mid(target - 15, 30));

        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        int pages = 0;
        // From index 1249 there are 8,751 seeded messages plus bob's, so some 30 pages of 300.
        // Each page must bring something, and the page bound stops a loop that never reaches the
        // newest.
        while (state->hasNewerMessages()) {
            QVERIFY(syncWait(channel->loadNewerMessages(300)) > 0);
            QVERIFY(++pages < 40);
        }
        QCOMPARE(resets.count(), 1);
        // Every newer page was one insert, and the reset from the jump is still the only one.
        QCOMPARE(inserts.count(), pages);
        QCOMPARE(messageIds(state), bigIds.mid(target - 15) << fresh);
        // Worked through: 10000 - 1219 + 1 = 8782 rows, counting bob's message at the end.
        QCOMPARE(model.rowCount(), 10000 - (target - 15) + 1);

        // Loading older messages after the jump extends the same window: its first message becomes
        // bigIds[1219 - 300] = bigIds[919], with no new reset.
        syncWait(channel->loadOlderMessages(300));
        QCOMPARE(messageIds(state).first(), bigIds[target - 15 - 300]);
        QCOMPARE(resets.count(), 1);
    }

    // Neighbour roles: day starts and grouping follow inserts.
    void dayAndGroupRoles() {
        auto client = server.connected(QStringLiteral("alice"));
        Channel *channel = watchedHandle(*client, bigId, newest(300));
        MessageListModel model(channel->state());
        int days = 0;
        int grouped = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex i = model.index(row);
            const Message *m = model.messageAt(row);
            // On row 0 this asks for row -1. The expectations treat a null older neighbour as the
            // start of a day and as ungrouped.
            const Message *older = model.messageAt(row - 1);
            const bool startsDay = model.data(i, MessageListModel::StartsDayRole).toBool();
            // Days are compared as local dates, so a day boundary follows the machine's time zone.
            QCOMPARE(startsDay, !older || toDateTime(older->createdAt).toLocalTime().date() !=
                                              toDateTime(m->createdAt).toLocalTime().date());
            days += startsDay;
            const bool withPrevious = model.data(i, MessageListModel::GroupedWithPreviousRole).toBool();
            // Grouping needs the same author, the same day, and a gap of at most kGroupWindow
            // between the two messages.
            QCOMPARE(withPrevious, older && older->userId() == m->userId() && !startsDay &&
                                       m->createdAt - older->createdAt <= MessageListModel::kGroupWindow);
            grouped += withPrevious;
            // The previous row's "grouped with next" must mirror this row's "grouped with
            // previous".
            if (row > 0)
                QCOMPARE(model.data(model.index(row - 1), MessageListModel::GroupedWithNextRole).toBool(), withPrevious);
            QCOMPARE(model.data(i, MessageListModel::EditedRole).toBool(), m->details().textUpdatedAt != 0 && !m->isDeleted());
        }
        // The 300 newest seeded messages span more than one day, and alternating authors keep
        // grouped rows under half.
        QVERIFY(days > 1);
        QVERIFY(grouped < model.rowCount() / 2);  // the seeded authors take turns
    }

    void draftsSurviveARestart() {
        QTemporaryDir dir;
        Channel *first = watchedChannel(*alice, QStringLiteral("draft"), {a.userId, b.userId});
        Channel *second = watchedChannel(*alice, QStringLiteral("draft"), {a.userId, b.userId});
        const Message quoted = syncWait(first->sendMessage(textMessage(QStringLiteral("quote me"))));
        {
            // The store and client live only inside this block. Opening a new store on the same
            // directory afterwards stands for an app restart.
            SqlitePersistenceClient store(dir.path());
            auto client = server.connected(QStringLiteral("alice"), &store);
            MessageInputController composer;
            composer.setDraftTarget(client.get(), first->cid());
            composer.setText(QStringLiteral("half written"));
            composer.setQuotedMessage(quoted);
            // Switching target keeps the first channel's text and quote, and shows the second
            // channel's empty draft.
            composer.setDraftTarget(client.get(), second->cid());  // switching keeps it
            QCOMPARE(composer.text(), QString());
            QVERIFY(!composer.quotedMessage());
            composer.setText(QStringLiteral("other channel"));
            composer.setDraftTarget(client.get(), first->cid());
            QCOMPARE(composer.text(), QStringLiteral("half written"));
            QCOMPARE(composer.quotedMessage()->id, quoted.id);
            // The composer lets go of the client before it is disconnected and both leave scope.
            composer.setDraftTarget(nullptr, {});
            syncWait(client->disconnectUser());
        }
        // A new store on the same directory, with the drafts expected back from it, quote and text
        // included.
        SqlitePersistenceClient store(dir.path());
        auto client = server.connected(QStringLiteral("alice"), &store);
        MessageInputController composer;
        composer.setDraftTarget(client.get(), first->cid());
        QCOMPARE(composer.text(), QStringLiteral("half written"));
        QVERIFY(composer.quotedMessage());
        QCOMPARE(composer.quotedMessage()->text(), QStringLiteral("quote me"));
        composer.setDraftTarget(client.get(), second->cid());
        QCOMPARE(composer.text(), QStringLiteral("other channel"));

        // Sending ends a draft; signing out forgets them all.
        Channel *mine = watchedHandle(*client, second->id());
        // Sending clears only the second channel's draft. After forgetDrafts and a reconnect with
        // the same store, the first channel's draft stays gone.
        syncWait(composer.send(mine));
        QVERIFY(!client->drafts()->draft(second->cid()));
        syncWait(client->forgetDrafts());
        QVERIFY(!client->drafts()->draft(first->cid()));
        syncWait(client->disconnectUser());
        server.connect(*client, QStringLiteral("alice"));
        QVERIFY(!client->drafts()->draft(first->cid()));
        syncWait(client->disconnectUser());
    }

    void editThenCancelRestoresTheDraft() {
        Channel *channel = watchedChannel(*alice, QStringLiteral("edit"), {a.userId, b.userId});
        const Message sent = syncWait(channel->sendMessage(textMessage(QStringLiteral("typo hre"))));
        MessageInputController composer;
        composer.setText(QStringLiteral("unfinished"));
        // Starting an edit shows the sent text, and cancelling returns the unfinished text typed
        // before.
        composer.startEdit(sent);
        QVERIFY(composer.isEditing());
        QCOMPARE(composer.text(), QStringLiteral("typo hre"));
        composer.cancelEdit();
        QVERIFY(!composer.isEditing());
        QCOMPARE(composer.text(), QStringLiteral("unfinished"));

        composer.startEdit(sent);
        composer.setText(QStringLiteral("typo here"));
        // A send while editing updates the existing message and leaves edit mode, bringing back
        // the unfinished text.
        syncWait(composer.send(channel));
        QVERIFY(!composer.isEditing());
        QCOMPARE(composer.text(), QStringLiteral("unfinished"));
        const Message *stored = channel->state()->findMessage(sent.id);
        QCOMPARE(stored->text(), QStringLiteral("typo here"));
        QVERIFY(stored->details().textUpdatedAt != 0);
        MessageListModel model(channel->state());
        QVERIFY(model.data(model.index(model.rowOf(sent.id)), MessageListModel::EditedRole).toBool());
        // The last editable message stays alice's own, even after bob's newer one arrives by
        // event.
        QCOMPARE(model.lastEditableMessage().value<Message>().id, sent.id);
        auto bob = server.connected(QStringLiteral("bob"));
        syncWait(watchedHandle(*bob, channel->id(), newest(30))->sendMessage(textMessage(QStringLiteral("not yours"))));
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.lastEditableMessage().value<Message>().id, sent.id);  // bob's is not alice's to edit
    }

    // A failed send shows as failed; retried (twice at once), the service stores it once.
    void retriedSendIsDeliveredOnce() {
        Channel *channel = watchedChannel(*alice, QStringLiteral("outbox"), {a.userId, b.userId});
        MessageListModel model(channel->state());
        // One post to the message endpoint answers 500, so the send throws and the message is kept
        // with the send state "failed".
        server.failRest(1, QStringLiteral("/channels/messaging/%1/message").arg(channel->id()), 500);
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(channel->sendMessage(textMessage(QStringLiteral("once")))));
        const QString id = channel->state()->lastMessage()->id;
        QCOMPARE(model.data(model.index(0), MessageListModel::SendStateRole).toString(), QStringLiteral("failed"));

        // The first retry is not awaited yet, and its row already reads "sending".
        QCoro::Task<Message> first = channel->retryMessage(id);
        QCOMPARE(model.data(model.index(0), MessageListModel::SendStateRole).toString(), QStringLiteral("sending"));
        // A second retry while the first is under way returns the message still Sending. Bob then
        // sees exactly one copy.
        const Message second = syncWait(channel->retryMessage(id));  // still on its way: not posted again
        QCOMPARE(second.status, Message::Status::Sending);
        syncWait(std::move(first));
        QCOMPARE(model.data(model.index(0), MessageListModel::SendStateRole).toString(), QStringLiteral("sent"));

        auto bob = server.connected(QStringLiteral("bob"));
        Channel *theirs = watchedHandle(*bob, channel->id(), newest(30));
        QCOMPARE(messageIds(theirs->state()), QStringList{id});

        // A failed one can also be dropped: it never reached the service.
        server.failRest(1, QStringLiteral("/channels/messaging/%1/message").arg(channel->id()), 500);
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(channel->sendMessage(textMessage(QStringLiteral("never")))));
        const QString dropped = channel->state()->lastMessage()->id;
        // A message whose send failed can be deleted, and it leaves both the state and the model.
        syncWait(channel->deleteMessage(dropped));
        QCOMPARE(messageIds(channel->state()), QStringList{id});
        QCOMPARE(model.rowCount(), 1);
    }

    // A voice note sent before its audio was there: the row follows the update.
    void voiceNoteGetsItsAddress() {
        Channel *channel = watchedChannel(*alice, QStringLiteral("voice"), {a.userId, b.userId});
        Message note;
        Attachment a;
        a.type = QStringLiteral("voicenote");
        note.attachments = {a};
        const Message sent = syncWait(channel->sendMessage(note));
        auto bob = server.connected(QStringLiteral("bob"));
        Channel *theirs = watchedHandle(*bob, channel->id(), newest(30));
        MessageListModel model(theirs->state());
        // Returns an empty string both when the row has no attachments and when the address is
        // unset.
        auto assetUrl = [&] {
            const QVariantList list = model.data(model.index(0), MessageListModel::AttachmentsRole).toList();
            return list.isEmpty() ? QString() : list.first().value<Attachment>().assetUrl;
        };
        QCOMPARE(assetUrl(), QString());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        Message withAudio = *channel->state()->findMessage(sent.id);
        // Alice sets the audio address afterwards. Bob's row must pick it up through a
        // dataChanged, not a new row.
        withAudio.attachments[0].assetUrl = server.baseUrl().toString() + QStringLiteral("/voice.wav");
        syncWait(channel->updateMessage(withAudio));
        QTRY_COMPARE(assetUrl(), withAudio.attachments[0].assetUrl);
        QVERIFY(changed.count() >= 1);
    }
};

QTEST_GUILESS_MAIN(WindowTest)
#include "window_test.moc"
