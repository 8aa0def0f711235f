// A message's attachments against the devserver: one that fails or is cancelled leaves
// the others to finish, and file names of any text travel intact in the multipart header.

#include "chat_server.h"
#include "test_images.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"

using namespace chatkit;
using testing::syncWait;

namespace {
// Builds one PNG image attachment from bytes held in memory. Each call draws a fresh unique id, so
// three attachments made from the same picture stay distinct, and the file's size field is taken
// from the byte count.
Attachment imageFile(const QByteArray &bytes, const QString &name) {
    Attachment a;
    a.id = uniqueId(QStringLiteral("att"));
    a.type = QStringLiteral("image");
    a.file = std::make_shared<AttachmentFile>(AttachmentFile{{}, name, bytes, bytes.size(), QStringLiteral("image/png")});
    return a;
}

// Collects each attachment's upload state in attachment order, so a whole message can be compared
// at once, for example {Failed, Success, Success}.
QList<Attachment::UploadState> states(const Message &m) {
    QList<Attachment::UploadState> out;
    for (const Attachment &a : m.attachments)
        out << a.uploadState;
    return out;
}
}  // namespace

class UploadsTest : public ChatServerTest {
    Q_OBJECT

    Channel *newChannel() {
        return watchedChannel(*alice, QStringLiteral("up"), QStringList{a.userId}, Json{{"name", "Uploads"}});
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(startWithAlice(&error), qPrintable(error));
    }

    void aFailedAttachmentLeavesTheOthersToFinish() {
        Channel *channel = newChannel();
        const QByteArray picture = testing::pngImage(64, 64, true);
        // Makes one request to this channel's image upload path fail. The expected states below
        // show it is the first of the three uploads that is hit, while the other two still finish.
        server.failRest(1, QStringLiteral("/channels/messaging/%1/image").arg(channel->id()));
        Message m = textMessage(QStringLiteral("three pictures"));
        m.attachments = {imageFile(picture, QStringLiteral("one.png")), imageFile(picture, QStringLiteral("two.png")),
                         imageFile(picture, QStringLiteral("three.png"))};
        // The send as a whole throws even though two uploads succeeded. The message stays in the
        // channel state as its newest entry, which is the one read next.
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(channel->sendMessage(m)));
        const Message failed = channel->state()->messages().at(channel->state()->messages().size() - 1);
        QCOMPARE(failed.status, Message::Status::Failed);
        using S = Attachment::UploadState;
        QCOMPARE(states(failed), QList<S>({S::Failed, S::Success, S::Success}));
        // The third upload kept its address, so the retry below only has to upload the one that
        // failed before posting the message.
        QVERIFY(!failed.attachments[2].imageUrl.isEmpty());

        // The retry sends the one that failed, then the message with all three.
        const Message retried = syncWait(channel->retryMessage(failed.id));
        QCOMPARE(retried.attachments.size(), 3);
        for (const Attachment &a : retried.attachments)
            QVERIFY(!a.imageUrl.isEmpty());
        QCOMPARE(channel->state()->messages().find(failed.id)->status, Message::Status::Sent);
    }

    void cancellingAWaitingAttachmentWorks() {
        Channel *channel = newChannel();
        Message m = textMessage(QStringLiteral("two pictures"));
        m.attachments = {imageFile(testing::pngImage(1200, 1200, true), QStringLiteral("big.png")),
                         imageFile(testing::pngImage(64, 64, true), QStringLiteral("small.png"))};
        auto sending = channel->sendMessage(m);
        const Message pending = channel->state()->messages().at(channel->state()->messages().size() - 1);
        // The returned task has not been awaited yet, so this reads the state the send set up
        // before any upload ended. That is why the small second file can still be cancelled.
        QCOMPARE(pending.attachments[1].uploadState, Attachment::UploadState::Preparing);
        channel->cancelAttachmentUpload(pending.attachments[1].id);  // not begun yet
        QVERIFY_THROWS_EXCEPTION(ChatError, syncWait(std::move(sending)));
        const Message *after = channel->state()->messages().find(pending.id);
        using S = Attachment::UploadState;
        // The first attachment finishes and the cancelled one ends as Failed, which fails the send
        // as a whole.
        QCOMPARE(states(*after), QList<S>({S::Success, S::Failed}));
    }

    void fileNamesOfAnyTextUpload_data() {
        QTest::addColumn<QString>("name");
        // If written raw into the part header, a CR LF would end that header early and add a
        // header of its own. The test passes only when the name comes back unchanged as the title.
        QTest::newRow("line break") << QStringLiteral("first\r\nContent-Type: text/html\r\n.png");
        QTest::newRow("quotes") << QStringLiteral("say \"cheese\".png");
        QTest::newRow("not Latin-1") << QStringLiteral("照片 – résumé.png");
    }
    void fileNamesOfAnyTextUpload() {
        QFETCH(QString, name);
        Channel *channel = newChannel();
        Message m = textMessage(QStringLiteral("named"));
        m.attachments = {imageFile(testing::pngImage(32, 32, true), name)};
        // The devserver refuses a body whose part header broke (at the line break).
        const Message sent = syncWait(channel->sendMessage(m));
        QCOMPARE(sent.attachments.first().title, name);
        QVERIFY(!sent.attachments.first().imageUrl.isEmpty());
    }
};

QTEST_MAIN(UploadsTest)
#include "uploads_test.moc"
