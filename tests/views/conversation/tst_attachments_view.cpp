// Drives the attachments of the real channel page as the demo administrator, in a
// conversation with bob: the attachment menu by keys, the error sheet of a file above the
// size limit, a single image and an image group at their sizes, and file tiles through a
// download (its progress, opened, opened again), a failed download and a failed upload
// with its retry. Pictures of each in the light and dark themes go to build/view-images/.

#include "accessible_view.h"
#include "test_images.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_attachments_state.h"
#include "channel_page_args.h"
#include "channel_page_state.h"
#include "dialogs/dialogs.h"
#include "home_page_state.h"
#include "navigator.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"

#include "chatkit/client/chat_client.h"

#include "download_cache.h"
#include "file_opener.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using view::clickOn;

namespace {
// The id of the channel bob creates. The administrator's client opens the channel by this same id,
// and the fault paths in failedUploadRetries are built from it.
const QString kChannelId = QStringLiteral("attachments-view");
}

// The slots share one program, one channel page and the messages bob sends in initTestCase. QtTest
// runs them in the order written, so later slots rely on what earlier ones left, such as the
// downloaded report.pdf.
class AttachmentsViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    // Scratch directory under which the download cache keeps its files; QTemporaryDir removes it
    // when the test object goes.
    QTemporaryDir m_scratch;
    // Installed as the current cache in initTestCase before any download and cleared in
    // cleanupTestCase; the object itself lives for the whole run.
    std::unique_ptr<platform::DownloadCache> m_downloads;
    // Installed as the current opener; its opened list records each path the program asks to open,
    // which the download test counts.
    platform::RecordingFileOpener m_opener;
    // Keeps bob's client, and so his connection, alive for the whole run.
    std::unique_ptr<chatkit::ChatClient> m_bob;
    // Guarded pointer to the page found in initTestCase; it reads as null if that page is
    // destroyed.
    QPointer<ChannelPageState> m_page;

    QQuickWindow *window() const { return m_view.window(); }
    bool grabBoth(const QString &name) { return m_view.savePicturesInBothThemes(name); }
    QQuickItem *item(const QString &name, view::NameMatch match = view::NameMatch::Whole) {
        return view::shownItemNamed(window(), name, match);
    }
    // Valid only once initTestCase has set m_page.
    Dialogs *dialogs() const { return m_page->channelScope()->scope()->dialogs(); }

    // Logs the member in and connects a chat client of their own. It uses the numeric userId as
    // the chat id, the first name when the record has one, and the record's cT token; waitFor
    // blocks until the connection is made.
    std::unique_ptr<chatkit::ChatClient> memberClient(const QString &username) {
        const auto record = m_view.server.login(username);
        chatkit::ChatClientOptions options;
        options.baseUrl = QUrl(m_view.server.baseUrl());
        auto client = std::make_unique<chatkit::ChatClient>(m_view.server.apiKey(), options);
        chatkit::User user;
        user.id = QString::number(record["userId"].get<qint64>());
        user.name = QString::fromStdString(record.value("firstname", std::string()));
        QCoro::waitFor(client->connectUser(user, QString::fromStdString(record["cT"].get<std::string>())));
        return client;
    }
    // bob uploads a file and returns the attachment that carries it.
    chatkit::Attachment upload(chatkit::Channel *channel, const QString &type, const QString &name,
                               const QByteArray &bytes, const QString &mimeType, QSize size = {}) {
        // Uploads as an image only when type is "image", otherwise as a file, and blocks until the
        // result comes back.
        const auto uploaded = QCoro::waitFor(channel->uploadFile({{}, name, bytes, bytes.size(), mimeType},
                                                                 type == QLatin1String("image") ? type : QStringLiteral("file")));
        chatkit::Attachment a;
        a.type = type;
        a.title = name;
        (type == QLatin1String("image") ? a.imageUrl : a.assetUrl) = uploaded.file;
        a.extraData.set("mime_type", mimeType.toStdString());
        // Holds the byte count: 300000 for report.pdf and 2000 for notes.txt.
        a.extraData.set("file_size", bytes.size());
        // A default QSize is invalid, so only callers that pass a size get original_width and
        // original_height; the three-picture group passes none.
        if (size.isValid()) {
            a.extraData.set("original_width", size.width());
            a.extraData.set("original_height", size.height());
        }
        return a;
    }
    void send(chatkit::Channel *channel, const QString &text, QList<chatkit::Attachment> attachments) {
        chatkit::Message message;
        message.setText(text);
        message.attachments = std::move(attachments);
        // Blocks until the send completes, so messages land in the order the calls are made.
        QCoro::waitFor(channel->sendMessage(message));
    }
    void faultCdn(const QString &file, const char *fault) {
        // The fault arrives as JSON text. The file name is added to it and it is posted to the
        // server's test endpoint, which must answer 200; a failure returns from this helper only.
        nlohmann::ordered_json request = nlohmann::ordered_json::parse(fault);
        request["file"] = file.toStdString();
        QCOMPARE(m_view.server.send("POST", QStringLiteral("/_test/chat/cdn_faults"),
                                    QByteArray::fromStdString(request.dump())).status,
                 200);
    }

private slots:
    void initTestCase() {
        QString error;
        // Starts the server, then the program signed in as the administrator, then sizes the
        // window so the page lays out at 1000 by 760.
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        window()->resize(1000, 760);
        // The cache and opener are installed before bob's messages exist and before any tile can
        // start a download.
        m_downloads = std::make_unique<platform::DownloadCache>(m_scratch.filePath(QStringLiteral("downloads")));
        platform::DownloadCache::setCurrent(m_downloads.get());
        platform::FileOpener::setCurrent(&m_opener);

        HomePageState *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view.homePage()), 20000);
        QTRY_VERIFY(home->scope()->chatClient() && home->scope()->chatClient()->isConnected());
        // The administrator's chat id, needed as the second member of bob's conversation.
        const QString admin = home->scope()->chatClient()->currentUserId();

        // bob writes to the administrator: one picture, three pictures, two files.
        m_bob = memberClient(QStringLiteral("bob"));
        chatkit::Json members = chatkit::Json::array({m_bob->currentUserId().toStdString(), admin.toStdString()});
        chatkit::Channel *bobs = m_bob->channel(QStringLiteral("messaging"), kChannelId,
                                                chatkit::CustomData(chatkit::Json{{"members", members}}));
        // Blocks until bob's client watches the channel; the sends below go through this channel
        // object.
        QCoro::waitFor(bobs->watch());
        send(bobs, QStringLiteral("one picture"),
             {upload(bobs, QStringLiteral("image"), QStringLiteral("lake.png"), testing::pngImage(900, 450),
                     QStringLiteral("image/png"), QSize(900, 450))});
        QList<chatkit::Attachment> three;
        // Makes images of 300, 400 and 500 by 300 pixels, sent without original sizes.
        for (int i = 0; i < 3; ++i)
            three << upload(bobs, QStringLiteral("image"), QStringLiteral("shot%1.png").arg(i),
                            testing::pngImage(300 + 100 * i, 300), QStringLiteral("image/png"));
        send(bobs, QStringLiteral("three pictures"), three);
        send(bobs, QStringLiteral("two files"),
             {upload(bobs, QStringLiteral("file"), QStringLiteral("report.pdf"), QByteArray(300000, 'p'),
                     QStringLiteral("application/pdf")),
              upload(bobs, QStringLiteral("file"), QStringLiteral("notes.txt"), QByteArray(2000, 'n'),
                     QStringLiteral("text/plain"))});

        // Opens the same channel on the administrator's client and pushes it as the channel page.
        chatkit::Channel *channel = home->scope()->chatClient()->channel(QStringLiteral("messaging"), kChannelId);
        home->navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
        // The assignment inside the poll keeps the page it finds; at least three rows means bob's
        // three messages have loaded.
        QTRY_VERIFY_WITH_TIMEOUT((m_page = window()->findChild<ChannelPageState *>()) && m_page->messages() &&
                                     m_page->messages()->rowCount() >= 3,
                                 20000);
        QVERIFY(m_view.waitForPagesToSettle());
    }

    void cleanupTestCase() {
        // Stops the program before clearing the cache and opener, so neither is null while the
        // program still runs.
        m_view.stopProgram();
        platform::DownloadCache::setCurrent(nullptr);
        platform::FileOpener::setCurrent(nullptr);
    }

    // The composer's button opens the menu; arrows and Enter choose, and the chosen entry
    // runs once the sheet is gone: here the file dialog for a video.
    void attachmentMenuByKeys() {
        QQuickItem *button = item(QStringLiteral("Add attachment"));
        QVERIFY(button);
        clickOn(window(), button);
        // The menu is up once its screenshot entry shows; the other three entries must be there
        // too, and the composer must not hold the focus.
        QTRY_VERIFY(item(QStringLiteral("Upload a screenshot")));
        for (const char *entry : {"Upload a photo", "Upload a video", "Upload a file"})
            QVERIFY2(item(QString::fromLatin1(entry)), entry);
        QVERIFY(!item(QStringLiteral("Message"))->hasActiveFocus());
        QVERIFY(grabBoth(QStringLiteral("attachment-menu")));

        QSignalSpy asked(dialogs(), &Dialogs::fileRequested);
        // Two Down presses and Return choose the entry that asks for a video file, as the FileKind
        // check shows.
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Return);
        // The signal may already have come during the key clicks, so the count is checked before
        // waiting.
        QVERIFY(asked.count() == 1 || asked.wait(5000));
        QCOMPARE(asked.first().at(1).value<Dialogs::FileKind>(), Dialogs::FileKind::Video);
        QTRY_VERIFY(!item(QStringLiteral("Upload a screenshot")));
        // The member closes the dialog: nothing is added.
        QTRY_COMPARE(m_page->attachments()->running(), 1);
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = item(QStringLiteral("Cancel"))));
        clickOn(window(), cancel);
        QTRY_COMPARE(m_page->attachments()->running(), 0);
        QVERIFY(m_page->input()->attachments().isEmpty());

        // Escape closes the menu without choosing.
        clickOn(window(), item(QStringLiteral("Add attachment")));
        QTRY_VERIFY(item(QStringLiteral("Upload a screenshot")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("Upload a screenshot")));
        // Still one request, so Escape chose nothing.
        QCOMPARE(asked.count(), 1);
    }

    void fileAboveTheLimitShowsTheErrorSheet() {
        QTemporaryDir dir;
        QFile big(dir.filePath(QStringLiteral("huge.iso")));
        // 104857601 bytes is one byte over 100 × 1024 × 1024, the smallest size above the limit
        // named in the message.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(104857601));  // sparse
        big.close();
        // addFiles returns one entry for this file, while it returns an empty list for the
        // accepted files in failedUploadRetries.
        QCOMPARE(m_page->addFiles({big.fileName()}).size(), 1);
        QTRY_VERIFY(item(QStringLiteral("Something went wrong")));
        QVERIFY(item(QStringLiteral("The file is too large to upload. The file size limit is 100 MB.")));
        QVERIFY(m_page->input()->attachments().isEmpty());
        QVERIFY(grabBoth(QStringLiteral("error-sheet")));
        clickOn(window(), item(QStringLiteral("OK")));
        QTRY_VERIFY(!item(QStringLiteral("Something went wrong")));
    }

    void imagesAtTheirSizes() {
        // Scrolls to the newest messages so the image rows are shown and can be found by name.
        m_page->showNewest();
        QQuickItem *single = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((single = item(QStringLiteral("Photo by "), view::NameMatch::Start)), 10000);
        // 900 x 450: the longer side 180.
        QCOMPARE(QSizeF(single->width(), single->height()), QSizeF(180, 90));
        QQuickItem *first = item(QStringLiteral("Photo 1 of 3"), view::NameMatch::Start);
        QQuickItem *third = item(QStringLiteral("Photo 3 of 3"), view::NameMatch::Start);
        QVERIFY(first && third);
        // The group fits 200 by 200: one tall cell and two small ones.
        QVERIFY(first->width() <= 100 && first->height() <= 200);
        QVERIFY(third->width() <= 100 && third->height() <= 100);
        for (QQuickItem *shown : {single, first, third}) {
            for (QQuickItem *child : shown->findChildren<QQuickItem *>()) {
                // Checks only image items; each must reach Ready (status 1) within 20 seconds.
                if (!child->inherits("QQuickImage"))
                    continue;
                QTRY_COMPARE_WITH_TIMEOUT(child->property("status").toInt(), 1 /* Image.Ready */, 20000);
                const QSize decodedAt = child->property("sourceSize").toSize();
                // The decoded size may exceed the shown size by at most one pixel each way: a 180
                // by 90 tile passes with a source of up to 181 by 91.
                QVERIFY(decodedAt.width() <= shown->width() + 1 && decodedAt.height() <= shown->height() + 1);
            }
        }
        QVERIFY(grabBoth(QStringLiteral("attachment-images")));
    }

    // A file tile downloads with its progress, opens the file, then opens it again.
    void fileTileDownloadsAndOpens() {
        m_page->showNewest();
        QQuickItem *download = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((download = item(QStringLiteral("Download report.pdf"))), 10000);
        QVERIFY(item(QStringLiteral("Download notes.txt")));
        QVERIFY(grabBoth(QStringLiteral("file-tiles-to-download")));

        // report.pdf has 300000 bytes, so in 20000-byte pieces it arrives in fifteen, which keeps
        // the Downloading state on screen long enough to picture it.
        faultCdn(QStringLiteral("report.pdf"), R"({"kind": "slow", "piece_bytes": 20000, "pause_ms": 150})");
        // The tile's accessible name follows its state: Download, then Downloading, then Open,
        // with a Show in folder action beside it.
        clickOn(window(), download);
        QTRY_VERIFY(item(QStringLiteral("Downloading report.pdf")));
        QVERIFY(grabBoth(QStringLiteral("file-tile-downloading")));
        QQuickItem *open = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((open = item(QStringLiteral("Open report.pdf"))), 20000);
        // The finished download is opened once without another click, at a path ending in the
        // file's name.
        QTRY_COMPARE(m_opener.opened.size(), 1);
        QVERIFY(m_opener.opened.first().endsWith(QLatin1String("/report.pdf")));
        QVERIFY(item(QStringLiteral("Show report.pdf in folder")));
        QVERIFY(grabBoth(QStringLiteral("file-tile-downloaded")));
        // Opening again adds a second entry with the same path as the first.
        clickOn(window(), open);
        QTRY_COMPARE(m_opener.opened.size(), 2);
        QCOMPARE(m_opener.opened.last(), m_opener.opened.first());

        // A failed download gives the button back.
        faultCdn(QStringLiteral("notes.txt"), R"({"kind": "status", "status": 503})");
        clickOn(window(), item(QStringLiteral("Download notes.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("The file could not be downloaded.")), 10000);
        QTRY_VERIFY(item(QStringLiteral("Download notes.txt")));
        QCOMPARE(m_opener.opened.size(), 2);
    }

    // The member's own file whose upload fails offers a retry, which sends it.
    void failedUploadRetries() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("plan.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
        file.close();
        // The channel's file endpoint answers 500 once; the upload made by the retry then goes
        // through.
        QVERIFY(m_view.server.failChatCalls(QStringLiteral("/channels/messaging/") + kChannelId + QStringLiteral("/file"), 1, 500));
        // An empty result means the file was accepted into the composer; send starts its upload.
        QVERIFY(m_page->addFiles({file.fileName()}).isEmpty());
        m_page->send();
        QQuickItem *retry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((retry = item(QStringLiteral("Retry upload of plan.txt"))), 10000);
        QVERIFY(grabBoth(QStringLiteral("file-tile-upload-failed")));
        // Retry uploads the file and sends it; the tile then turns into a Download button for the
        // sent file.
        clickOn(window(), retry);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Download plan.txt")), 10000);
        QVERIFY(grabBoth(QStringLiteral("file-tile-sent")));

        // Uploaded, but the message itself failed: the check mark, and the message's retry.
        QVERIFY(m_view.server.failChatCalls(QStringLiteral("/channels/messaging/") + kChannelId + QStringLiteral("/message"), 1, 500));
        QFile second(dir.filePath(QStringLiteral("budget.txt")));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write(QByteArray(3000, 'y'));
        second.close();
        QVERIFY(m_page->addFiles({second.fileName()}).isEmpty());
        m_page->send();
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("budget.txt uploaded")), 10000);
        QVERIFY(grabBoth(QStringLiteral("file-tile-uploaded")));
        // Retries, by its id, the message at row 0 of the page's model; success shows as the
        // Download button for budget.txt.
        m_page->retry(m_page->messages()->messageIdAt(0));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Download budget.txt")), 10000);
    }

    // While they upload, an image shows the ring over it and a file tile its ring with a
    // cancel button (a message held at that point in the channel's state).
    void uploadingAttachmentsShowTheirProgress() {
        QTemporaryDir dir;
        const QString picturePath = dir.filePath(QStringLiteral("sunset.png"));
        QVERIFY(QImage::fromData(testing::pngImage(600, 400)).save(picturePath));
        // Describes a local file by its path, its name as the last path segment (sunset.png) and
        // its size.
        auto file = [](const QString &path, qint64 size) {
            auto f = std::make_shared<chatkit::AttachmentFile>();
            f->path = path;
            f->name = path.section(QLatin1Char('/'), -1);
            f->size = size;
            return f;
        };
        chatkit::Attachment picture;
        picture.id = QStringLiteral("a-picture");
        picture.type = QStringLiteral("image");
        picture.title = QStringLiteral("sunset.png");
        // Progress is set by hand rather than by an upload: 30 of 100 bytes puts the ring at 30
        // percent.
        picture.file = file(picturePath, 100);
        picture.uploadState = chatkit::Attachment::UploadState::InProgress;
        picture.bytesSent = 30;
        picture.bytesTotal = 100;
        // The copy keeps the picture's InProgress state and its total of 100, then gets 60 bytes
        // sent, or 60 percent; draft.docx is never written to disk.
        chatkit::Attachment document = picture;
        document.id = QStringLiteral("a-document");
        document.type = QStringLiteral("file");
        document.title = QStringLiteral("draft.docx");
        document.file = file(dir.filePath(QStringLiteral("draft.docx")), 100);
        document.bytesSent = 60;
        chatkit::Message message;
        message.id = QStringLiteral("held-upload");
        message.setText(QStringLiteral("sending two"));
        // Uses the current user's id as author, so the message is the member's own.
        auto me = std::make_shared<chatkit::User>();
        me->id = m_page->channel()->client()->currentUserId();
        message.user = me;
        message.createdAt = chatkit::nowTimestamp();
        message.status = chatkit::Message::Status::Sending;
        message.attachments = {picture, document};
        // Puts the message straight into the channel's state with Sending status, as a message
        // held in the middle of its upload.
        QVERIFY(m_page->channel()->state()->upsertMessage(message));
        m_page->showNewest();
        // Both attachments must show a cancel control named after their file.
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Cancel upload of draft.docx")), 10000);
        QVERIFY(item(QStringLiteral("Cancel upload of sunset.png")));
        QVERIFY(grabBoth(QStringLiteral("attachments-uploading")));
    }
};

// QTEST_MAIN builds the application and runs the slots; the moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(AttachmentsViewTest)
#include "tst_attachments_view.moc"
