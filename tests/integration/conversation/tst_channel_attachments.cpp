// The channel page's attachments against the devserver: the attachment menu's picker and
// screenshot through the composer's size limit, the kinds and MIME types files get, the
// file tile's control through an upload (progress, cancel, retry) and a download (open
// again from the cache, an unknown total, failures), and the image sizes.

#include "page_fixture.h"
#include "gallery_navigation.h"
#include "media_viewer_state.h"

#include "channel_attachments_state.h"

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/message_list_model.h"

#include "download_cache.h"
#include "file_opener.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using Trailing = AttachmentTileState::Trailing;
using State = chatkit::Attachment::UploadState;

namespace {

// Drives alice's channel page against the devserver through the attachment menu, the composer, and
// the per-attachment tile state. Each test checks what a step leaves in the composer, the fake
// dialogs and the recording file opener. The fixture connects alice and bob once and installs the
// opener for the whole run. Each test gets a fresh download cache, and init clears the server's
// CDN faults. Bob sends files from his own client, and the test waits for the message to reach
// alice's view before asking the page for a tile, as the message list would. kTooLarge is the
// exact error-sheet text expected when a picked file is over the composer's limit.
const QString kTooLarge = QStringLiteral("The file is too large to upload. The file size limit is 100 MB.");

// A file of `bytes` bytes: sparse when `content` is empty, so a large one costs no disk.
QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 bytes, const QByteArray &content = {}) {
    // Returns an empty string if the file cannot be created or resized; pickedFiles checks for
    // that before using the path.
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // With content, the file holds exactly that and `bytes` is not used, so callers pass
    // bytes.size() to keep the two in step. Without content, resize grows the empty file to
    // `bytes`, for example 104857601 for an over-limit row, without writing any data.
    if (!content.isEmpty())
        f.write(content);
    else if (!f.resize(bytes))
        return {};
    return f.fileName();
}

// What a tile showed, one entry per change.
struct TileLog {
    // The three lists grow together, one entry per emission of changed, so index i in each
    // describes the same moment; downloadProgressAndFailures relies on this when it pairs
    // controls[i] with unknown[i] and downloadProgress[i].
    QList<Trailing> controls;
    QList<double> downloadProgress;
    QList<bool> unknown;
    void watch(AttachmentTileState *tile) {
        QObject::connect(tile, &AttachmentTileState::changed, tile, [this, tile] {
            controls << tile->trailing();
            downloadProgress << tile->downloadProgress();
            unknown << tile->progressUnknown();
        });
    }
};

}  // namespace

// Reuses the members fixture (connectMembers, client, as, m_server, id) and adds a scratch folder
// for per-test download caches and an opener whose opened, shown and result fields the tests read
// and set.
class ChannelAttachmentsTest : public ChatMembersTest {
    Q_OBJECT
    QTemporaryDir m_scratch;
    // Replaced in init and reset in cleanup only after the global current cache is set to null, so
    // the global never points at a destroyed cache.
    std::unique_ptr<platform::DownloadCache> m_downloads;
    // Installed as the current opener for the whole run; init empties its opened list and sets
    // result back to true so one test's opens never count in another.
    platform::RecordingFileOpener m_opener;

    // Every test asks for the same "files" channel with alice and bob as members, seen through
    // alice's client.
    chatkit::Channel *group() {
        return watchedChannel(client(QStringLiteral("alice")), QStringLiteral("files"), {id("alice"), id("bob")});
    }
    // The message's attachment as a tile of the page's attachments.
    AttachmentTileState *tileOf(ChannelPageState *page, const chatkit::Message &message, int index = 0) {
        // The attachment goes in as a QVariant, and QList::value gives a default attachment if
        // index is out of range. The message's status goes in as the send-state name the list
        // model uses, which tells the tile whether the message was sent.
        return page->attachments()->tile(message.id, index, QVariant::fromValue(message.attachments.value(index)),
                                         chatkit::MessageListModel::sendStateName(message.status));
    }
    // Bob sends a file; the message as alice's page holds it.
    chatkit::Message bobSendsFile(MemberView &v, chatkit::Channel *channel, const QString &name, const QByteArray &bytes) {
        // The temporary folder is removed when this returns, so the file only needs to exist until
        // the awaited send has finished with it.
        QTemporaryDir dir;
        chatkit::Channel *bobs = as(QStringLiteral("bob"), channel);
        chatkit::MessageInputController input;
        input.addFiles({makeFile(dir, name, bytes.size(), bytes)});
        const chatkit::Message sent = testing::syncWait(input.send(bobs));
        // If alice's view does not hold the message within 10 seconds, this returns a default
        // message, and callers check its id for emptiness. Otherwise it returns alice's copy, so
        // the attachment carries what her page received.
        if (!QTest::qWaitFor([&] { return v.state()->findMessage(sent.id) != nullptr; }, 10000))
            return {};
        return *v.state()->findMessage(sent.id);
    }
    void faultCdn(const QString &file, const chatkit::Json &fault) {
        // Copies the fault, tags it with the file it applies to, and posts it to the devserver's
        // test endpoint. A non-200 answer fails the test, but the QCOMPARE returns only from this
        // helper.
        chatkit::Json request = fault;
        request["file"] = file.toStdString();
        QCOMPARE(m_server.fixture().send("POST", QStringLiteral("/_test/chat/cdn_faults"),
                                         QByteArray::fromStdString(request.dump())).status,
                 200);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"alice", "bob"}, &error), qPrintable(error));
        platform::FileOpener::setCurrent(&m_opener);
    }
    void init() {
        // A cache of its own for each test.
        static int run = 0;
        m_downloads = std::make_unique<platform::DownloadCache>(m_scratch.filePath(QStringLiteral("downloads-%1").arg(++run)));
        platform::DownloadCache::setCurrent(m_downloads.get());
        m_opener.opened.clear();
        m_opener.result = true;
        m_server.clearFaults();
    }
    void cleanup() {
        // The global is cleared before the cache is destroyed so nothing reaches a dangling
        // pointer between tests.
        platform::DownloadCache::setCurrent(nullptr);
        m_downloads.reset();
    }
    void cleanupTestCase() {
        platform::FileOpener::setCurrent(nullptr);
        disconnectMembers();
    }

    // --- adding ---

    void pickedFiles_data() {
        QTest::addColumn<ChannelAttachmentsState::PickKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<Dialogs::FileKind>("dialog");
        QTest::addColumn<QString>("type");      // the attachment's type; empty: refused
        QTest::addColumn<QString>("mimeType");  // "mime_type"; empty: absent
        using K = ChannelAttachmentsState::PickKind;
        using D = Dialogs::FileKind;
        // Photo.JPG has an upper-case extension, yet the row expects image/jpeg.
        QTest::newRow("a photo") << K::Image << "Photo.JPG" << qint64(2048) << D::Image << "image" << "image/jpeg";
        QTest::newRow("a video") << K::Video << "clip.mp4" << qint64(4096) << D::Video << "video" << "video/mp4";
        QTest::newRow("a PDF") << K::AnyFile << "report.pdf" << qint64(10) << D::AnyFile << "file" << "application/pdf";
        // A PNG picked with AnyFile gets type file, but its MIME type still comes from the
        // extension.
        QTest::newRow("a picture picked as a file") << K::AnyFile << "cat.png" << qint64(10) << D::AnyFile << "file"
                                                    << "image/png";
        // An unrecognised extension or none at all gives type file with no mime_type key; the test
        // checks this with contains, not just the value.
        QTest::newRow("no known extension") << K::AnyFile << "notes.zzqx" << qint64(3) << D::AnyFile << "file" << "";
        QTest::newRow("no extension") << K::AnyFile << "scribbles" << qint64(3) << D::AnyFile << "file" << "";
        // 104857600 = 100 × 1024 × 1024 is the largest accepted size. The next rows, one byte
        // more, are refused with kTooLarge whichever dialog kind picked them.
        QTest::newRow("exactly the size limit") << K::AnyFile << "exact.zip" << qint64(104857600) << D::AnyFile
                                                << "file" << "application/zip";
        QTest::newRow("one byte over the limit") << K::AnyFile << "big.zip" << qint64(104857601) << D::AnyFile << ""
                                                 << "";
        QTest::newRow("a video over the limit") << K::Video << "long.mp4" << qint64(104857601) << D::Video << "" << "";
    }
    void pickedFiles() {
        QFETCH(ChannelAttachmentsState::PickKind, kind);
        QFETCH(QString, name);
        QFETCH(qint64, bytes);
        QFETCH(Dialogs::FileKind, dialog);
        QFETCH(QString, type);
        QFETCH(QString, mimeType);
        QTemporaryDir dir;
        const QString path = makeFile(dir, name, bytes);
        QVERIFY(!path.isEmpty());
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(group()->id());
        QVERIFY(page);
        // Queues the answer to the next pick. With nothing queued, as in
        // pickerAddsNothingWhenCancelledOrClosed, the fake answers the pick as cancelled.
        v.dialogs->pickedFiles.push_back(path);
        QSignalSpy finished(page->attachments(), &ChannelAttachmentsState::actionFinished);
        page->attachments()->pickFile(kind);
        // actionFinished may have fired already inside pickFile, so the count is checked first; a
        // bare wait would miss an emission that has already happened.
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        // Each pick kind opens its matching dialog kind exactly once.
        QCOMPARE(v.dialogs->pickKinds, QList<Dialogs::FileKind>{dialog});

        const QList<chatkit::Attachment> &added = page->input()->attachments();
        // An empty type column marks a refused file: nothing reaches the composer, one error sheet
        // is shown, and there is no snack bar.
        if (type.isEmpty()) {
            QVERIFY(added.isEmpty());
            QCOMPARE(v.dialogs->errorSheets, QStringList{kTooLarge});
            QVERIFY(v.dialogs->snackBars.isEmpty());
            return;
        }
        QVERIFY(v.dialogs->errorSheets.isEmpty());
        QCOMPARE(added.size(), 1);
        const chatkit::Attachment &a = added.first();
        QCOMPARE(a.type, type);
        QCOMPARE(a.title, name);
        // The attachment is added in the Preparing state, so no upload has started when the pick
        // finishes.
        QCOMPARE(a.uploadState, State::Preparing);
        // file_size is the size on disk, for example 2048 for the photo row.
        QCOMPARE(a.extraData.integer("file_size"), std::optional<qint64>(bytes));
        QCOMPARE(a.extraData.text("mime_type").value_or(QString()), mimeType);
        // contains tells an absent mime_type from an empty one, which value_or alone could not.
        QCOMPARE(a.extraData.contains("mime_type"), !mimeType.isEmpty());
        // The file is sent from its path, not held in memory.
        QVERIFY(a.file && a.file->bytes.isEmpty());
        // Compared against QFileInfo's absolute path, so the attachment must store the absolute
        // form of the picked path.
        QCOMPARE(a.file->path, QFileInfo(path).absoluteFilePath());
    }

    // A cancelled dialog, or a composer that went away meanwhile, adds nothing.
    void pickerAddsNothingWhenCancelledOrClosed() {
        QTemporaryDir dir;
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(group()->id());
        QVERIFY(page);
        QSignalSpy finished(page->attachments(), &ChannelAttachmentsState::actionFinished);
        page->attachments()->pickFile(ChannelAttachmentsState::PickKind::AnyFile);  // answered: cancelled
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QVERIFY(page->input()->attachments().isEmpty());
        QVERIFY(v.dialogs->errorSheets.isEmpty() && v.dialogs->snackBars.isEmpty());
    }

    void screenshots_data() {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("added");
        // allowed means access is already held and nothing is requested. granted means one request
        // is made and it succeeds, refused means one request fails, and cancelled means access is
        // held but no image comes back, so the capture runs and nothing is added.
        QTest::newRow("allowed") << true << false << false << 0 << true;
        QTest::newRow("granted when asked") << false << true << false << 1 << true;
        QTest::newRow("refused when asked") << false << false << false << 1 << false;
        QTest::newRow("selection cancelled") << true << false << true << 0 << false;
    }
    void screenshots() {
        QFETCH(bool, allowed);
        QFETCH(bool, granted);
        QFETCH(bool, cancelled);
        QFETCH(int, requests);
        QFETCH(bool, added);
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(group()->id());
        QVERIFY(page);
        auto capture = std::make_unique<platform::FakeRegionCapture>();
        platform::FakeRegionCapture *fake = capture.get();
        fake->allowed = allowed;
        fake->grantOnRequest = granted;
        // Leaving image null makes the fake report a cancelled selection; a filled 40×30 image is
        // a completed capture.
        if (!cancelled) {
            fake->image = QImage(40, 30, QImage::Format_RGB32);
            fake->image.fill(Qt::darkMagenta);
        }
        page->attachments()->setRegionCapture(std::move(capture));
        // The fixed clock makes the file name predictable. Its fields appear without zero padding,
        // and the milliseconds follow an underscore, which is how expectedPath is built.
        page->attachments()->setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42, 17)); });
        const QString expectedPath = QDir::tempPath() + QStringLiteral("/korvi/Screenshot-2024-3-7_9-5-42_17.png");
        // The shot is written into the shared temp folder rather than a QTemporaryDir, so the
        // guard removes it even when a check returns early.
        const auto removeShot = qScopeGuard([&] { QFile::remove(expectedPath); });

        QSignalSpy finished(page->attachments(), &ChannelAttachmentsState::actionFinished);
        page->attachments()->takeScreenshot();
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(fake->accessRequests, requests);
        // A granted request turns screenCaptureAllowed true afterwards.
        QCOMPARE(page->attachments()->screenCaptureAllowed(), allowed || granted);
        // A capture is attempted at the predicted path whenever access was held or granted,
        // including in the cancelled row.
        QCOMPARE(fake->capturePaths, allowed || granted ? QStringList{expectedPath} : QStringList{});
        // Without access the member is told; a cancelled selection says nothing.
        QCOMPARE(v.dialogs->snackBars,
                 allowed || granted ? QStringList{} : QStringList{ChannelAttachmentsState::kCaptureUnavailableText});
        QCOMPARE(page->input()->attachments().size(), added ? 1 : 0);
        if (!added)
            return;
        const chatkit::Attachment &a = page->input()->attachments().first();
        QCOMPARE(a.type, QStringLiteral("image"));
        QCOMPARE(a.localFilePath(), expectedPath);
        QCOMPARE(a.extraData.text("mime_type"), std::optional<QString>(QStringLiteral("image/png")));
        // The expected size is read back from the written PNG, because the encoded size is not
        // fixed in advance.
        QCOMPARE(a.extraData.integer("file_size"), std::optional<qint64>(QFileInfo(expectedPath).size()));
        QCOMPARE(QImage(expectedPath).size(), QSize(40, 30));
    }

    // --- uploads ---

    // Sent with a file, the tile shows the upload's progress with a cancel button, then
    // the download button once the message is sent. Cancelled, it offers a retry, which
    // uploads again and sends the message.
    void uploadProgressCancelAndRetry() {
        QTemporaryDir dir;
        // 6 × 1024 × 1024 = 6291456 bytes, which the finished tile's subtitle shows as 6.0 MB.
        const QString path = makeFile(dir, QStringLiteral("upload.bin"), 6 * 1024 * 1024);
        chatkit::Channel *channel = group();
        MemberView v(&client("alice"));
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);

        // The same page runs the flow twice: first an upload left to finish, then one cancelled at
        // its first progress report and then retried.
        for (const bool cancel : {false, true}) {
            QVERIFY(page->addFiles({path}).isEmpty());
            QString messageId;
            AttachmentTileState *tile = nullptr;
            QList<double> progress;
            QList<Trailing> controls;
            bool cancelled = false;
            // Both connections capture locals by reference, so they are disconnected before the
            // loop iteration ends.
            QMetaObject::Connection tileConnection;
            // The list asks for the tile as soon as the message shows.
            auto connection = connect(v.state(), &chatkit::ChannelState::messagesChanged, this, [&] {
                // Only the first message with attachments is taken; once tile is set, later
                // messagesChanged emissions return at once.
                if (tile || !v.state()->lastMessage() || v.state()->lastMessage()->attachments.isEmpty())
                    return;
                const chatkit::Message message = *v.state()->lastMessage();
                messageId = message.id;
                tile = tileOf(page, message);
                tileConnection = connect(tile, &AttachmentTileState::changed, this, [&] {
                    controls << tile->trailing();
                    // A negative uploadProgress means no upload is running (trailingControl
                    // expects -1 then), so only real fractions are logged.
                    if (tile->uploadProgress() >= 0)
                        progress << tile->uploadProgress();
                    // Cancelled once the upload runs.
                    if (cancel && !cancelled && tile->uploadProgress() >= 0) {
                        cancelled = true;
                        tile->activate();
                    }
                });
            });
            page->send();
            QTRY_VERIFY_WITH_TIMEOUT(tile, 10000);
            if (cancel) {
                // A cancelled upload leaves the message Failed with a retry control and a
                // non-empty subtitle; activating the tile again starts the retry.
                QTRY_COMPARE_WITH_TIMEOUT(tile->trailing(), Trailing::RetryUpload, 10000);
                QCOMPARE(v.state()->findMessage(messageId)->status, chatkit::Message::Status::Failed);
                QCOMPARE(tile->subtitle().isEmpty(), false);
                tile->activate();  // retry
            }
            // Download appears only once the message is sent with an asset URL, which ends both
            // rounds.
            QTRY_COMPARE_WITH_TIMEOUT(tile->trailing(), Trailing::Download, 20000);
            disconnect(connection);
            disconnect(tileConnection);
            QVERIFY2(controls.contains(Trailing::CancelUpload), "the upload showed its cancel button");
            QVERIFY(!progress.isEmpty());
            // In the cancel round a drop, for example 0.4 followed by 0.0, is allowed once the
            // retry begins; any other drop fails.
            for (int i = 1; i < progress.size(); ++i)
                if (!(cancel && progress[i] < progress[i - 1]))  // the retry starts again from 0
                    QVERIFY2(progress[i] >= progress[i - 1], "progress never goes back within an upload");
            QVERIFY(progress.first() >= 0 && progress.last() <= 1);
            QVERIFY(!tile->attachment().assetUrl.isEmpty());
            QCOMPARE(tile->subtitle(), QStringLiteral("6.0 MB"));
        }
    }

    // The control for each state of the attachment and its message, in order: open
    // again, download (sent), then the upload's retry, check or cancel.
    void trailingControl_data() {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<State>("upload");
        QTest::addColumn<QString>("assetUrl");
        QTest::addColumn<Trailing>("control");
        QTest::addColumn<QString>("name");
        // Nothing is fetched from this URL here; only whether assetUrl is empty changes the
        // control.
        const QString url = QStringLiteral("http://127.0.0.1:1/report.pdf");
        // A sent message shows Download whenever it has an asset URL, whatever its upload state.
        // Without one it shows no control, and the action name is the bare title.
        QTest::newRow("sent") << true << State::None << url << Trailing::Download << "Download report.pdf";
        QTest::newRow("sent without an address") << true << State::None << QString() << Trailing::None << "report.pdf";
        QTest::newRow("sent, uploaded here") << true << State::Success << url << Trailing::Download
                                             << "Download report.pdf";
        // For an unsent message the upload state chooses the control: Failed gives RetryUpload,
        // Success gives Uploaded, and InProgress or Preparing gives CancelUpload.
        QTest::newRow("upload failed") << false << State::Failed << QString() << Trailing::RetryUpload
                                       << "Retry upload of report.pdf";
        QTest::newRow("uploaded, not sent yet") << false << State::Success << url << Trailing::Uploaded
                                                << "report.pdf uploaded";
        QTest::newRow("uploading") << false << State::InProgress << QString() << Trailing::CancelUpload
                                   << "Cancel upload of report.pdf";
        QTest::newRow("waiting to upload") << false << State::Preparing << QString() << Trailing::CancelUpload
                                           << "Cancel upload of report.pdf";
    }
    void trailingControl() {
        QFETCH(bool, sent);
        QFETCH(State, upload);
        QFETCH(QString, assetUrl);
        QFETCH(Trailing, control);
        QFETCH(QString, name);
        // Built with null first two arguments; update supplies the attachment and the sent flag
        // that everything checked here comes from.
        AttachmentTileState tile(nullptr, nullptr, QStringLiteral("m1"));
        chatkit::Attachment a;
        a.type = QStringLiteral("file");
        a.title = QStringLiteral("report.pdf");
        a.assetUrl = assetUrl;
        a.uploadState = upload;
        a.bytesSent = 25;
        // With 25 of 100 bytes sent, uploadProgress is 25 / 100 = 0.25. Other states get a total
        // of 0, and progress then reads -1, as it does for a sent message.
        a.bytesTotal = upload == State::InProgress ? 100 : 0;
        tile.update(a, sent);
        QCOMPARE(tile.trailing(), control);
        QCOMPARE(tile.actionName(), name);
        QCOMPARE(tile.uploadProgress(), upload == State::InProgress && !sent ? 0.25 : -1.0);
        // Waiting to upload, the size is not known yet: a spinner.
        QCOMPARE(tile.progressUnknown(), upload == State::Preparing);
    }

    // --- downloads ---

    // Downloaded into the cache under its title and opened; a second press opens the same
    // file without a download.
    void downloadThenOpenAgain() {
        MemberView v(&client("alice"));
        chatkit::Channel *channel = group();
        QVERIFY(v.open(channel->id()));
        // A PDF header followed by 20000 filler bytes, compared byte for byte after the download.
        const QByteArray bytes = QByteArray("%PDF-1.4 ") + QByteArray(20000, 'r');
        const chatkit::Message message = bobSendsFile(v, channel, QStringLiteral("report.pdf"), bytes);
        QVERIFY(!message.id.isEmpty());
        AttachmentTileState *tile = tileOf(v.page.get(), message);
        QCOMPARE(tile->trailing(), Trailing::Download);
        QCOMPARE(tile->actionName(), QStringLiteral("Download report.pdf"));
        QCOMPARE(tile->iconLabel(), QStringLiteral("PDF"));

        QSignalSpy ended(tile, &AttachmentTileState::downloadEnded);
        tile->activate();
        // The control turns to Downloading as soon as activate returns, before any data arrives.
        QCOMPARE(tile->trailing(), Trailing::Downloading);
        tile->activate();  // pressing again while it runs starts nothing
        QVERIFY(ended.wait(10000));
        // A single downloadEnded shows the second activate started no second download.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(tile->trailing(), Trailing::OpenAgain);
        QTRY_COMPARE(m_opener.opened.size(), 1);
        const QString path = m_opener.opened.first();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("report.pdf"));
        // Stored under its title inside this test's own cache folder.
        QVERIFY(path.startsWith(m_downloads->folder()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(tile->localFileUri(), QUrl::fromLocalFile(path).toString());

        // Opened again: no second download (the CDN would fail it now).
        faultCdn(QStringLiteral("report.pdf"), {{"kind", "status"}, {"status", 503}});
        tile->activate();
        QTRY_COMPARE(m_opener.opened.size(), 2);
        QCOMPARE(m_opener.opened.last(), path);
        QCOMPARE(ended.count(), 1);
        tile->showInFolder();
        QCOMPARE(m_opener.shown, QStringList{path});

        // Clicking the tile itself shows a document in the program's own preview.
        const int depth = v.navigator->depth();
        // Unlike activate, open pushes the preview route and leaves the external opener alone; its
        // count stays at 2.
        tile->open();
        QCOMPARE(v.navigator->depth(), depth + 1);
        QCOMPARE(v.navigator->current()->settings().name, kFilePreviewRoute);
        QCOMPARE(m_opener.opened.size(), 2);
    }

    // A picture of a message's image group, or one of its videos, opens the viewer over the
    // message's media at that item; a link preview's picture is no part of it.
    void messageMediaOpenTheViewer() {
        MemberView v(&client("alice"));
        chatkit::Channel *channel = group();
        QVERIFY(v.open(channel->id()));
        // Images carry their address in imageUrl, other types in assetUrl.
        auto media = [](const QString &type, const QString &name) {
            chatkit::Attachment a;
            a.type = type;
            (type == QLatin1String("image") ? a.imageUrl : a.assetUrl) = QStringLiteral("https://cdn.example.com/") + name;
            a.title = name;
            return a;
        };
        chatkit::Attachment preview = media(QStringLiteral("image"), QStringLiteral("og.png"));
        // With ogScrapeUrl and titleLink set, this image is a link preview, so four attachments
        // give three viewer items.
        preview.ogScrapeUrl = preview.titleLink = QStringLiteral("https://example.com/page");
        chatkit::Message m = textMessage(QStringLiteral("holiday"));
        m.attachments = {preview, media(QStringLiteral("image"), QStringLiteral("a.png")),
                         media(QStringLiteral("video"), QStringLiteral("clip.mp4")),
                         media(QStringLiteral("image"), QStringLiteral("b.png"))};
        const QString sentId = testing::syncWait(as(QStringLiteral("bob"), channel)->sendMessage(m)).id;
        QTRY_VERIFY_WITH_TIMEOUT(v.state()->findMessage(sentId), 10000);
        const chatkit::Message message = *v.state()->findMessage(sentId);

        auto viewerOnTop = [&]() -> MediaViewerState * {
            PageRoute *top = v.navigator->current();
            if (!top || top->name() != kMediaViewerRoute)
                return nullptr;
            return qobject_cast<MediaViewerState *>(top->properties().value(QStringLiteral("viewer")).value<QObject *>());
        };
        // The second picture of the group: b.png, after a.png and the video.
        v.page->attachments()->openMedia(sentId, 1);
        MediaViewerState *viewer = viewerOnTop();
        QVERIFY(viewer);
        QCOMPARE(viewer->items()->count(), 3);
        QCOMPARE(viewer->mediaUrl(), QStringLiteral("https://cdn.example.com/b.png"));
        QCOMPARE(viewer->position(), QStringLiteral("3 / 3"));
        v.navigator->pop();

        // A tile's index counts every attachment, the preview included: og.png is 0, a.png 1 and
        // clip.mp4 2. The video is therefore viewer item 2 of 3.
        tileOf(v.page.get(), message, 2)->open();
        viewer = viewerOnTop();
        QVERIFY(viewer);
        QCOMPARE(viewer->kind(), QStringLiteral("video"));
        QCOMPARE(viewer->position(), QStringLiteral("2 / 3"));
        v.navigator->pop();

        const int depth = v.navigator->depth();
        v.page->attachments()->openMedia(sentId, 2);  // there is no third picture
        // An unchanged depth shows no route was pushed for an out-of-range picture index.
        QCOMPARE(v.navigator->depth(), depth);
    }

    // How the download goes by what the CDN does: with a length, the progress shows
    // fractions; without one, a spinner to the end; a failure gives the button back and
    // says so.
    void downloadProgressAndFailures_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<bool>("knownTotal");  // the CDN announced the length
        // slow sends the body in pieces with pauses and announces a length, so fractions between 0
        // and 1 appear. chunked gives no length, so progress stays unknown until the end.
        QTest::newRow("slow, with a length") << QByteArray(R"({"kind": "slow", "piece_bytes": 50000, "pause_ms": 30})")
                                             << true << true;
        QTest::newRow("no length (chunked)") << QByteArray(R"({"kind": "chunked", "piece_bytes": 50000})") << true
                                             << false;
        QTest::newRow("server error") << QByteArray(R"({"kind": "status", "status": 503})") << false << false;
        // cut drops the body after 100000 of the 400000 bytes. The length was announced, so a
        // fraction is seen before the failure.
        QTest::newRow("cut mid-body") << QByteArray(R"({"kind": "cut", "after_bytes": 100000})") << false << true;
    }
    void downloadProgressAndFailures() {
        QFETCH(QByteArray, fault);
        QFETCH(bool, completes);
        QFETCH(bool, knownTotal);
        MemberView v(&client("alice"));
        chatkit::Channel *channel = group();
        QVERIFY(v.open(channel->id()));
        const QString name = uniqueId(QStringLiteral("data")) + QStringLiteral(".bin");
        const QByteArray bytes(400000, 'd');
        const chatkit::Message message = bobSendsFile(v, channel, name, bytes);
        QVERIFY(!message.id.isEmpty());
        // Registered after bob's send has finished, so only alice's download meets the fault.
        faultCdn(name, chatkit::Json::parse(fault.toStdString()));
        AttachmentTileState *tile = tileOf(v.page.get(), message);
        TileLog log;
        log.watch(tile);
        QSignalSpy ended(tile, &AttachmentTileState::downloadEnded);
        tile->activate();
        QVERIFY(ended.wait(20000));

        QCOMPARE(tile->trailing(), completes ? Trailing::OpenAgain : Trailing::Download);
        QTRY_COMPARE(m_opener.opened.size(), completes ? 1 : 0);
        QCOMPARE(v.dialogs->snackBars,
                 completes ? QStringList{} : QStringList{AttachmentTileState::kDownloadFailedText});
        // While it ran: a fraction of a known total, else a spinner; never the button.
        bool sawFraction = false;
        // For every Downloading entry, progressUnknown must be true exactly when downloadProgress
        // is negative.
        for (int i = 0; i < log.controls.size(); ++i) {
            if (log.controls[i] != Trailing::Downloading)
                continue;
            QCOMPARE(log.unknown[i], log.downloadProgress[i] < 0);
            if (log.downloadProgress[i] > 0 && log.downloadProgress[i] < 1)
                sawFraction = true;
        }
        // A fraction strictly between 0 and 1 appears exactly when a length was announced, and
        // that includes the cut row.
        QCOMPARE(sawFraction, knownTotal);
        const int lastDownloading = log.controls.lastIndexOf(Trailing::Downloading);
        QVERIFY(lastDownloading >= 0);
        // Before the last Downloading entry the Download button never came back, so the control
        // did not fall back mid-download.
        QVERIFY(!log.controls.mid(0, lastDownloading).contains(Trailing::Download));
        if (completes) {
            QFile file(m_opener.opened.first());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        } else {
            // Nothing half-written is left in the cache.
            QDirIterator files(m_downloads->folder(), QDir::Files, QDirIterator::Subdirectories);
            // If a file is left over, the failure message names the first one.
            QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
        }
    }

    // --- how images are shown ---

    void singleImageSize_data() {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QSizeF>("size");
        // The image is scaled to fit a 180 box, keeping its aspect ratio: 400×200 × 0.45 gives
        // 180×90, and 300×900 × 0.2 gives 60×180. The 20×20 square is scaled up to 180×180.
        QTest::newRow("landscape") << QVariant(400) << QVariant(200) << QSizeF(180, 90);
        QTest::newRow("portrait") << QVariant(300) << QVariant(900) << QSizeF(60, 180);
        QTest::newRow("small square") << QVariant(20) << QVariant(20) << QSizeF(180, 180);
        // Missing, zero, negative or text-valued sizes all fall back to the 180×180 square; digits
        // held in text are not read as numbers.
        QTest::newRow("no fields") << QVariant() << QVariant() << QSizeF(180, 180);
        QTest::newRow("zero width") << QVariant(0) << QVariant(200) << QSizeF(180, 180);
        QTest::newRow("negative height") << QVariant(400) << QVariant(-2) << QSizeF(180, 180);
        QTest::newRow("text, not numbers") << QVariant("400") << QVariant("200") << QSizeF(180, 180);
    }
    void singleImageSize() {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QSizeF, size);
        chatkit::Attachment a;
        a.type = QStringLiteral("image");
        if (width.isValid())
            a.extraData.set("original_width", width.typeId() == QMetaType::QString
                                                  ? chatkit::Json(width.toString().toStdString())
                                                  : chatkit::Json(width.toInt()));
        if (height.isValid())
            a.extraData.set("original_height", height.typeId() == QMetaType::QString
                                                   ? chatkit::Json(height.toString().toStdString())
                                                   : chatkit::Json(height.toInt()));
        QCOMPARE(ChannelAttachmentsState::singleImageSize(a), size);
    }

    void fileTypeIcons_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        // The label follows the MIME type regardless of case (Application/ZIP gives ZIP). Unknown
        // or missing types give no label.
        QTest::newRow("pdf") << "a.pdf" << "application/pdf" << "other" << "PDF";
        QTest::newRow("docx") << "a.docx" << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << "other" << "DOCX";
        QTest::newRow("upper-case type") << "a.zip" << "Application/ZIP" << "other" << "ZIP";
        QTest::newRow("plain text") << "a.txt" << "text/plain" << "other" << "TXT";
        QTest::newRow("unknown subtype") << "a.xyz" << "application/x-unknown" << "other" << "";
        QTest::newRow("no type") << "a" << "" << "other" << "";
        // When the title names a picture or video, the kind follows the title, even against an
        // octet-stream type, and no label is shown.
        QTest::newRow("image by its title") << "shot.PNG" << "application/octet-stream" << "image" << "";
        QTest::newRow("video by its title") << "clip.mov" << "" << "video" << "";
    }
    void fileTypeIcons() {
        QFETCH(QString, title);
        QFETCH(QString, mimeType);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        chatkit::Attachment a;
        a.type = QStringLiteral("file");
        a.title = title;
        a.assetUrl = QStringLiteral("http://127.0.0.1:1/") + title;
        if (!mimeType.isEmpty())
            a.extraData.set("mime_type", mimeType.toStdString());
        AttachmentTileState tile(nullptr, nullptr, QStringLiteral("m1"));
        tile.update(a, true);
        QCOMPARE(tile.fileKindName(), kind);
        QCOMPARE(tile.iconLabel(), label);
        // Pictures and videos show themselves (a video its first frame); others the icon.
        QCOMPARE(tile.previewSource().isEmpty(), kind == QLatin1String("other"));
        QCOMPARE(tile.previewSource().contains(QLatin1String("/videoframe/")), kind == QLatin1String("video"));
    }
};

QTEST_MAIN(ChannelAttachmentsTest)
#include "tst_channel_attachments.moc"
