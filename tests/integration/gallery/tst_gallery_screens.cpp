// The channel galleries and the file preview against the devserver, each member on a
// client of their own: which attachments become media cells and file entries, paging by
// the service's cursor, the viewer over the loaded cells, messages the reader may not see,
// and the preview's local copy (extension fix-up, failures).

#include "chat_server.h"

#include "app_localizations.h"
#include "app_routes.h"
#include "channel_file_display_screen_state.h"
#include "channel_media_display_screen_state.h"
#include "channel_page_args.h"
#include "dialogs/dialogs.h"
#include "download_cache.h"
#include "file_opener.h"
#include "full_screen_media_state.h"
#include "gallery_navigation.h"
#include "media_viewer_state.h"
#include "navigator.h"
#include "scope.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps every snack bar text in order and still forwards it to the base class, so tests can
// compare the messages a screen showed.
class RecordingDialogs : public Dialogs {
public:
    QStringList snackBars;
    void showSnackBar(const QString &text, int seconds, bool spinner) override {
        snackBars << text;
        Dialogs::showSnackBar(text, seconds, spinner);
    }
};

// Image attachments carry their address in imageUrl and every other type in assetUrl; the extra
// JSON becomes extraData, where file rows put mime_type and file_size.
chatkit::Attachment attachment(const QString &type, const QString &url, const QString &title = {},
                               chatkit::Json extra = chatkit::Json::object()) {
    chatkit::Attachment a;
    a.type = type;
    a.title = title;
    if (type == QLatin1String("image"))
        a.imageUrl = url;
    else
        a.assetUrl = url;
    a.extraData = chatkit::CustomData(extra);
    return a;
}

// An image attachment that also has an og scrape URL and title link; the gallery test rows show
// such link previews never become media cells.
chatkit::Attachment linkPreview(const QString &page) {
    chatkit::Attachment a = attachment(QStringLiteral("image"), page + QStringLiteral("/og.png"));
    a.ogScrapeUrl = page;
    a.titleLink = page;
    return a;
}

using Attachments = QList<chatkit::Attachment>;

}  // namespace

// One member's navigator with a gallery on top.
struct GalleryView {
    // owner is the QObject parent of the dialogs and of the Scope handed to the navigator, so
    // deleting it frees both.
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    RecordingDialogs *dialogs = new RecordingDialogs;
    std::unique_ptr<Navigator> navigator;

    // The Scope gets only texts and dialogs, and owner is passed as its parent.
    GalleryView() {
        dialogs->setParent(owner.get());
        Scope::Services services;
        services.texts = texts.get();
        services.dialogs = dialogs;
        navigator = std::make_unique<Navigator>(&AppRoutes::generateRoute,
                                                new Scope(services, nullptr, owner.get()));
    }
    // The navigator is reset in the destructor body, before any member is destroyed, so it goes
    // before owner frees the Scope and the dialogs it uses.
    ~GalleryView() { navigator.reset(); }

    // Each screen state receives the route the navigator pushed. The wait is for the first load to
    // leave Loading, and after 10 seconds nullptr is returned, which the callers check with
    // QVERIFY.
    template <typename State>
    std::unique_ptr<State> open(PageRoute *route) {
        auto state = std::make_unique<State>();
        state->setRoute(route);
        if (!QTest::qWaitFor([&] { return state->body() != ChannelGalleryState::Body::Loading; }, 10000))
            return nullptr;
        return state;
    }
    std::unique_ptr<ChannelMediaDisplayScreenState> media(chatkit::Channel *channel) {
        return open<ChannelMediaDisplayScreenState>(openChannelMedia(*navigator, channel));
    }
    std::unique_ptr<ChannelFileDisplayScreenState> files(chatkit::Channel *channel) {
        return open<ChannelFileDisplayScreenState>(openChannelFiles(*navigator, channel));
    }
};

// Reads the title role of every row in order, so a comparison checks both which cells exist and
// their order.
QStringList titles(const GalleryItemsModel *model) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row), GalleryItemsModel::TitleRole).toString();
    return out;
}

class GalleryScreensTest : public ChatMembersTest {
    Q_OBJECT

    QTemporaryDir m_cacheDir;
    std::unique_ptr<platform::DownloadCache> m_cache;
    platform::RecordingFileOpener m_opener;

    // The tests treat each call as a separate channel of the same three members; cellsAndEntries
    // relies on posts in a second call not showing in the first.
    chatkit::Channel *group() {
        return watchedChannel(client(QStringLiteral("carol")), QStringLiteral("gallery"),
                              {id("carol"), id("alice"), id("bob")});
    }
    // extra defaults to null JSON, so extraData is set only when an object is passed. as(name,
    // channel) gives that member's own view of the channel, and the sent message's id is returned.
    QString post(const QString &name, chatkit::Channel *channel, const Attachments &attachments,
                 chatkit::Json extra = {}) {
        chatkit::Message m = textMessage(QStringLiteral("shared"));
        m.attachments = attachments;
        if (extra.is_object())
            m.extraData = chatkit::CustomData(extra);
        return testing::syncWait(as(name, channel)->sendMessage(m)).id;
    }
    // The address of a file uploaded to the service's storage.
    QString upload(chatkit::Channel *channel, const QString &name, const QByteArray &bytes) {
        chatkit::AttachmentFile file;
        file.name = name;
        file.bytes = bytes;
        file.size = bytes.size();
        file.mimeType = QStringLiteral("application/octet-stream");
        return testing::syncWait(as(QStringLiteral("alice"), channel)->uploadFile(file, QStringLiteral("file"))).file;
    }
    // A path under the devserver's cdn where nothing was uploaded, so any download of it fails.
    QString missingFile() { return m_server.baseUrl().toString() + QStringLiteral("/cdn/nothing/here/missing.txt"); }
    // Counts logged search requests; tests clear the log first so the count is how many loads the
    // gallery made.
    int searches() { return int(m_server.fixture().loggedRequests(QStringLiteral("/search")).size()); }

private slots:
    // The download cache and file opener are installed as the current globals that the gallery and
    // preview code use; cleanupTestCase removes them before disconnecting.
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"alice", "bob", "carol"}, &error), qPrintable(error));
        QVERIFY(m_cacheDir.isValid());
        m_cache = std::make_unique<platform::DownloadCache>(m_cacheDir.path());
        platform::DownloadCache::setCurrent(m_cache.get());
        platform::FileOpener::setCurrent(&m_opener);
    }
    void cleanupTestCase() {
        platform::FileOpener::setCurrent(nullptr);
        platform::DownloadCache::setCurrent(nullptr);
        disconnectMembers();
    }

    // Messages are listed oldest first and cells newest first. In the duplicate row the newest
    // message holds report.pdf, so it comes first and other.pdf follows, each once.
    void cellsAndEntries_data() {
        QTest::addColumn<QList<Attachments>>("messages");  // oldest first
        QTest::addColumn<QStringList>("cells");            // newest first
        QTest::addColumn<QStringList>("entries");
        const QString cdn = QStringLiteral("https://cdn.example.com/");
        const auto image = [&](const QString &name) { return attachment("image", cdn + name, name); };
        const auto video = [&](const QString &name) { return attachment("video", cdn + name, name); };
        const auto file = [&](const QString &name) {
            return attachment("file", cdn + name, name, {{"mime_type", "application/pdf"}, {"file_size", 1200}});
        };
        // Link previews become neither cells nor entries, even though they are image attachments.
        QTest::newRow("two images and a link preview") << QList<Attachments>{{image("a.png"), image("b.png"), linkPreview("https://example.org")}}
                                                       << QStringList{"a.png", "b.png"} << QStringList{};
        QTest::newRow("an image and a file") << QList<Attachments>{{image("a.png"), file("report.pdf")}}
                                             << QStringList{"a.png"} << QStringList{"report.pdf"};
        // Cells follow messages newest first, and within one message keep the attachment order, so
        // new.png comes before new.mp4.
        QTest::newRow("videos with pictures, newest first")
            << QList<Attachments>{{video("old.mp4")}, {image("new.png"), video("new.mp4")}}
            << QStringList{"new.png", "new.mp4", "old.mp4"} << QStringList{};
        QTest::newRow("the same file twice counts once")
            << QList<Attachments>{{file("report.pdf")}, {file("report.pdf"), file("other.pdf")}, {file("report.pdf")}}
            << QStringList{} << QStringList{"report.pdf", "other.pdf"};
        QTest::newRow("only a link preview") << QList<Attachments>{{linkPreview("https://example.org")}}
                                             << QStringList{} << QStringList{};
    }
    void cellsAndEntries() {
        QFETCH(QList<Attachments>, messages);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, entries);
        chatkit::Channel *channel = group();
        // Another channel's media and files never show here.
        chatkit::Channel *other = group();
        post(QStringLiteral("alice"), other,
             {attachment("image", "https://cdn.example.com/elsewhere.png", "elsewhere.png"),
              attachment("file", "https://cdn.example.com/elsewhere.pdf", "elsewhere.pdf")});
        for (const Attachments &attachments : messages)
            post(QStringLiteral("alice"), channel, attachments);

        // A second member reads what the first posted, so cells and entries come from the service
        // and not from the sender's local state.
        GalleryView view;
        chatkit::Channel *bobs = as(QStringLiteral("bob"), channel);
        auto media = view.media(bobs);
        QVERIFY(media);
        QCOMPARE(titles(media->items()), cells);
        // A screen with no rows reports Empty rather than Items, and the same holds for files.
        QCOMPARE(media->body(), cells.isEmpty() ? ChannelGalleryState::Body::Empty : ChannelGalleryState::Body::Items);
        auto files = view.files(bobs);
        QVERIFY(files);
        QCOMPARE(titles(files->items()), entries);
        QCOMPARE(files->body(), entries.isEmpty() ? ChannelGalleryState::Body::Empty : ChannelGalleryState::Body::Items);
    }

    // Forty posts split into two pages of 20, and scrolling close enough to the end loads the
    // second page once through the service's cursor.
    void pagesFollowTheCursor() {
        chatkit::Channel *channel = group();
        for (int i = 0; i < 40; ++i)
            post(QStringLiteral("alice"), channel,
                 {attachment("image", QStringLiteral("https://cdn.example.com/%1.png").arg(i), QString::number(i))});
        GalleryView view;
        m_server.fixture().clearRequestLog();
        auto media = view.media(as(QStringLiteral("bob"), channel));
        QVERIFY(media);
        QCOMPARE(media->items()->count(), 20);
        // The first page holds the newest 20 posts, so it starts at 39.
        QCOMPARE(titles(media->items()).first(), QStringLiteral("39"));
        QVERIFY(media->hasMore());
        QCOMPARE(searches(), 1);

        // Farther than 100 from the end: nothing loads.
        media->scrolled(ChannelGalleryState::kLoadMoreDistance + 1);
        QCOMPARE(media->loadingMore(), false);
        QCOMPARE(searches(), 1);

        media->scrolled(ChannelGalleryState::kLoadMoreDistance);
        // The second page appends the older posts, so the last cell is 0; exactly two searches
        // were made.
        QTRY_COMPARE(media->items()->count(), 40);
        QCOMPARE(titles(media->items()).last(), QStringLiteral("0"));
        QTRY_VERIFY(!media->loadingMore());
        QCOMPARE(searches(), 2);
        QVERIFY(!media->hasMore());

        // No cursor is left: scrolling on asks for nothing.
        media->scrolled(0);
        QVERIFY(!media->loadingMore());
        media->scrolled(-50);
        QVERIFY(!media->loadingMore());
        QCOMPARE(searches(), 2);
        QCOMPARE(media->items()->count(), 40);
    }

    // Twelve posts alternate authors: even i from one member, odd i from the other. With newest
    // first, cell index 9 holds post 11 - 9 = 2, the one video.
    void viewerOpensAtTheTappedCell() {
        chatkit::Channel *channel = group();
        for (int i = 0; i < 12; ++i)
            post(i % 2 ? QStringLiteral("alice") : QStringLiteral("carol"), channel,
                 {attachment(i == 2 ? "video" : "image", QStringLiteral("https://cdn.example.com/%1.png").arg(i),
                             QString::number(i))});
        GalleryView view;
        auto media = view.media(as(QStringLiteral("bob"), channel));
        QVERIFY(media);
        QCOMPARE(media->items()->count(), 12);

        MediaViewerState *viewer = media->openViewer(9);
        QVERIFY(viewer);
        QCOMPARE(view.navigator->current()->name(), kMediaViewerRoute);
        QCOMPARE(viewer->currentIndex(), 9);
        // mediaUrl comes from the attachment address, so post 2 keeps its .png address though
        // typed video.
        QCOMPARE(viewer->mediaUrl(), QStringLiteral("https://cdn.example.com/2.png"));  // newest first
        QCOMPARE(viewer->kind(), QStringLiteral("video"));
        // title is the author's name: post 2 has even i, and index 10 is post 1, written by the
        // other member.
        QCOMPARE(viewer->title(), m_server.login(QStringLiteral("carol")).name);
        // position counts from 1, so index 9 of 12 reads 10 / 12.
        QCOMPARE(viewer->position(), QStringLiteral("10 / 12"));

        // It moves through every loaded cell and no farther.
        viewer->next();
        QCOMPARE(viewer->currentIndex(), 10);
        QCOMPARE(viewer->title(), m_server.login(QStringLiteral("alice")).name);
        // next at the last cell and previous at the first leave the index where it is; index 0 is
        // the newest post, 11.
        viewer->last();
        viewer->next();
        QCOMPARE(viewer->currentIndex(), 11);
        viewer->first();
        viewer->previous();
        QCOMPARE(viewer->currentIndex(), 0);
        QCOMPARE(viewer->mediaUrl(), QStringLiteral("https://cdn.example.com/11.png"));
        // Twelve cells are loaded, so index 12 is out of range and no viewer opens.
        QVERIFY(!media->openViewer(12));

        // "Show in channel": the channel page at the shown message.
        const QString shownId = viewer->current()->message.id;
        viewer->showInChannel();
        // Navigation is asynchronous, so the route is awaited; the channel page's arguments must
        // name this channel and the shown message.
        QTRY_COMPARE(view.navigator->current()->name(), QStringLiteral("/channel_page"));
        const auto args = view.navigator->current()->arguments().value<ChannelPageArgs>();
        QVERIFY(args.channel);
        QCOMPARE(args.channel->cid(), channel->cid());
        QVERIFY(args.message);
        QCOMPARE(args.message->id, shownId);
    }

    // A message marked fe_shadowed stays hidden from other members, while its author and the
    // channel's owner still see it.
    void hiddenMessagesStayHidden_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("another member") << "bob" << QStringList{"plain.png"};
        QTest::newRow("the author") << "alice" << QStringList{"shadowed.png", "plain.png"};
        QTest::newRow("the owner, who may delete any message") << "carol" << QStringList{"shadowed.png", "plain.png"};
    }
    void hiddenMessagesStayHidden() {
        QFETCH(QString, reader);
        QFETCH(QStringList, cells);
        chatkit::Channel *channel = group();
        post(QStringLiteral("bob"), channel, {attachment("image", "https://cdn.example.com/plain.png", "plain.png")});
        // The shadowed post's extraData sets fe_shadowed and rawText.
        post(QStringLiteral("alice"), channel,
             {attachment("image", "https://cdn.example.com/shadowed.png", "shadowed.png")},
             {{"fe_shadowed", true}, {"rawText", "shared"}});
        GalleryView view;
        auto media = view.media(as(reader, channel));
        QVERIFY(media);
        QCOMPARE(titles(media->items()), cells);
    }

    // One failed search leaves the screen in Nothing, distinct from Empty, with no rows; the fault
    // is cleared so later tests search normally.
    void failedSearchShowsNothing() {
        chatkit::Channel *channel = group();
        post(QStringLiteral("alice"), channel, {attachment("image", "https://cdn.example.com/a.png", "a.png")});
        m_server.failRest(1, QStringLiteral("/search"));
        GalleryView view;
        auto media = view.media(as(QStringLiteral("bob"), channel));
        QVERIFY(media);
        QCOMPARE(media->body(), ChannelGalleryState::Body::Nothing);
        QCOMPARE(media->items()->count(), 0);
        m_server.clearFaults();
    }

    // Entries are newest first, so row 1 is the uploaded minutes.txt and row 0 the missing file.
    void fileEntryDownloadsThenOpens() {
        chatkit::Channel *channel = group();
        const QByteArray bytes("minutes of the meeting\n");
        const QString url = upload(channel, QStringLiteral("minutes.txt"), bytes);
        post(QStringLiteral("alice"), channel, {attachment("file", url, "minutes.txt")});
        post(QStringLiteral("alice"), channel, {attachment("file", missingFile(), "gone.txt")});
        GalleryView view;
        auto files = view.files(as(QStringLiteral("bob"), channel));
        QVERIFY(files);
        QCOMPARE(titles(files->items()), (QStringList{"gone.txt", "minutes.txt"}));

        m_opener.opened.clear();
        // download returns a request the screen keeps, and pressing again while it runs returns
        // the same one.
        platform::DownloadRequest *request = files->download(1);
        QVERIFY(request);
        QCOMPARE(files->download(1), request);  // a second press while it runs starts nothing
        // On success the opener gets the local path once, and that file holds exactly the uploaded
        // bytes.
        QTRY_COMPARE(m_opener.opened.size(), 1);
        QFile opened(m_opener.opened.first());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), bytes);
        QCOMPARE(files->downloadOf(1), request);

        // A file the service does not have: the member is told.
        files->download(0);
        QTRY_COMPARE(view.dialogs->snackBars, QStringList{ChannelFileDisplayScreenState::kDownloadFailedText});
        QCOMPARE(m_opener.opened.size(), 1);
    }

    // The local name keeps the title but takes the address's extension. Matching extensions, even
    // in another case, reuse the cached file; report gets .docx appended, and notes.md becomes
    // notes.txt.
    void previewGetsTheAddressExtension_data() {
        QTest::addColumn<QString>("uploadedAs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("localName");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<FullScreenMediaState::Kind>("kind");
        using Kind = FullScreenMediaState::Kind;
        QTest::newRow("same extension: the cached file") << "notes.txt" << "notes.txt" << "notes.txt" << true << Kind::Text;
        QTest::newRow("title without extension") << "report.docx" << "report" << "report.docx" << false << Kind::None;
        QTest::newRow("title with another extension") << "notes.txt" << "notes.md" << "notes.txt" << false << Kind::Text;
        QTest::newRow("extension in another case") << "scan.PDF" << "scan.pdf" << "scan.pdf" << true << Kind::Pdf;
    }
    void previewGetsTheAddressExtension() {
        QFETCH(QString, uploadedAs);
        QFETCH(QString, title);
        QFETCH(QString, localName);
        QFETCH(bool, fromCache);
        QFETCH(FullScreenMediaState::Kind, kind);
        chatkit::Channel *channel = group();
        // The uploaded name is added to the bytes, so every row's file has different content.
        const QByteArray bytes = "first line\nsecond line\n" + uploadedAs.toUtf8();
        const QString url = upload(channel, uploadedAs, bytes);
        FullScreenMediaState preview;
        QSignalSpy progress(&preview, &FullScreenMediaState::progressChanged);
        preview.setAttachment(attachment("file", url, title));
        // The status turns to Downloading at once, before any network reply.
        QCOMPARE(preview.status(), FullScreenMediaState::Status::Downloading);
        QTRY_COMPARE(preview.status(), FullScreenMediaState::Status::Ready);
        QVERIFY(progress.count() > 0);
        QCOMPARE(QFileInfo(preview.localFilePath()).fileName(), localName);
        // fromCache tells whether the preview used the cache's file as is or a renamed copy.
        QCOMPARE(preview.localFilePath() == m_cache->cachedFile(QUrl(url)), fromCache);
        QFile local(preview.localFilePath());
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(local.readAll(), bytes);
        QCOMPARE(preview.previewKind(), kind);
        if (kind == FullScreenMediaState::Kind::Text)
            QCOMPARE(preview.text(), QString::fromUtf8(bytes));
    }

    // A missing file fails and retry fails again, a real file then loads, an attachment without an
    // address fails at once, and a view failure clears the preview kind.
    void previewFailureOffersRetry() {
        chatkit::Channel *channel = group();
        const QString url = upload(channel, QStringLiteral("later.txt"), "here after all");
        // A file the service does not have: a failure, and Retry asks again.
        FullScreenMediaState preview;
        chatkit::Attachment missing = attachment("file", missingFile(), "later.txt");
        preview.setAttachment(missing);
        QTRY_COMPARE(preview.status(), FullScreenMediaState::Status::Failed);
        QCOMPARE(preview.errorText(), FullScreenMediaState::kDownloadFailedText);
        QVERIFY(preview.localFilePath().isEmpty());
        // retry goes back to Downloading at once and then fails the same way.
        preview.retry();
        QCOMPARE(preview.status(), FullScreenMediaState::Status::Downloading);
        QTRY_COMPARE(preview.status(), FullScreenMediaState::Status::Failed);

        // The same preview object loads the next attachment, so a failure does not prevent a later
        // load.
        preview.setAttachment(attachment("file", url, "later.txt"));
        QTRY_COMPARE(preview.status(), FullScreenMediaState::Status::Ready);
        QCOMPARE(preview.text(), QStringLiteral("here after all"));

        // Without an address there is nothing to wait for.
        FullScreenMediaState noAddress;
        noAddress.setAttachment(attachment("file", QString(), "nothing.txt"));
        // With no address the failure is immediate and has its own text.
        QCOMPARE(noAddress.status(), FullScreenMediaState::Status::Failed);
        QCOMPARE(noAddress.errorText(), FullScreenMediaState::kNoAddressText);

        // A file the view cannot draw is offered to open instead.
        preview.previewFailed(QStringLiteral("broken"));
        QCOMPARE(preview.previewKind(), FullScreenMediaState::Kind::None);
        QCOMPARE(preview.errorText(), FullScreenMediaState::kCannotPreviewText);
    }

    void textPreviewStopsAtOneMegabyte() {
        chatkit::Channel *channel = group();
        // Ten bytes over the limit are enough to show the cut: the text holds exactly
        // kTextPreviewBytes characters and textCut is set.
        QByteArray bytes(FullScreenMediaState::kTextPreviewBytes + 10, 'x');
        const QString url = upload(channel, QStringLiteral("big.log"), bytes);
        FullScreenMediaState preview;
        preview.setAttachment(attachment("file", url, "big.log"));
        QTRY_COMPARE(preview.status(), FullScreenMediaState::Status::Ready);
        QCOMPARE(preview.previewKind(), FullScreenMediaState::Kind::Text);
        QCOMPARE(preview.text().size(), FullScreenMediaState::kTextPreviewBytes);
        QVERIFY(preview.textCut());
    }

    // kindOf ignores case, treats JSON as text, and gives None for office documents, archives and
    // an empty type.
    void previewKinds_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<FullScreenMediaState::Kind>("kind");
        using Kind = FullScreenMediaState::Kind;
        QTest::newRow("pdf") << "application/pdf" << Kind::Pdf;
        QTest::newRow("pdf, upper case") << "Application/PDF" << Kind::Pdf;
        QTest::newRow("png") << "image/png" << Kind::Image;
        QTest::newRow("mp4") << "video/mp4" << Kind::Video;
        QTest::newRow("ogg sound") << "audio/ogg" << Kind::Audio;
        QTest::newRow("plain text") << "text/plain" << Kind::Text;
        QTest::newRow("json") << "application/json" << Kind::Text;
        QTest::newRow("word document") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document" << Kind::None;
        QTest::newRow("zip") << "application/zip" << Kind::None;
        QTest::newRow("unknown") << "" << Kind::None;
    }
    void previewKinds() {
        QFETCH(QString, mime);
        QFETCH(FullScreenMediaState::Kind, kind);
        QCOMPARE(FullScreenMediaState::kindOf(mime), kind);
    }
};

// QTEST_MAIN creates an application object for the screens' navigator and states, unlike the
// GUI-less feed kit test.
QTEST_MAIN(GalleryScreensTest)
#include "tst_gallery_screens.moc"
