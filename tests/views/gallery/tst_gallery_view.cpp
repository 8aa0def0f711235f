// Drives the real galleries and the file preview as the demo administrator: the media
// grid of the general channel and its viewer by keys (arrows, Home/End, Enter, Escape),
// the file list with a download, the empty views of a channel without media, and the
// preview of a PDF, a picture, a text and a file that cannot be downloaded. Pictures of
// each in the light and dark themes go to build/view-images/ for a person to look at.

#include "accessible_view.h"
#include "view_input.h"
#include "view_program.h"

#include "channel_page_args.h"
#include "download_cache.h"
#include "file_opener.h"
#include "full_screen_media_state.h"
#include "gallery_navigation.h"
#include "home_page_state.h"
#include "media_viewer_state.h"
#include "navigator.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"

#include "chatkit/client/channel_state.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using view::clickOn;

// The private slots run in the order they are declared and share one server, one signed-in program
// and one window started in initTestCase. Each slot ends back at the home page so the next one
// starts with a navigator depth of 1.
class GalleryViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    // Set once in initTestCase; the QPointer turns null if the home page state is destroyed.
    QPointer<HomePageState> m_home;
    // Removed with its contents when the test object is destroyed, so downloads made by the cache
    // do not outlive the run.
    QTemporaryDir m_downloads;
    // Installed as the current cache in initTestCase and uninstalled in cleanupTestCase, before
    // this pointer frees it.
    std::unique_ptr<platform::DownloadCache> m_cache;
    // Records the paths it is asked to open instead of opening them; fileListDownloads reads and
    // clears its opened list.
    platform::RecordingFileOpener m_opener;

    QQuickWindow *window() const { return m_view.window(); }
    QQuickItem *item(const QString &name) { return view::shownItemNamed(window(), name); }
    Navigator *navigator() const { return m_home->navigator(); }
    chatkit::Channel *channel(const QString &id) {
        chatkit::Channel *c = m_home->scope()->chatClient()->channel(QStringLiteral("messaging"), id);
        // A channel without state has not been watched yet; waiting for watch() means state() and
        // its messages can be read by the caller.
        if (!c->state())
            QCoro::waitFor(c->watch());
        return c;
    }
    // Empty when the navigator has no current page, so comparisons fail instead of crashing.
    QString pageName() const { return navigator()->current() ? navigator()->current()->name() : QString(); }
    // The visible pictures in the item tree under `root`.
    static QList<QQuickItem *> shownImages(QQuickItem *root) {
        QList<QQuickItem *> out;
        // Depth first, a parent before its descendants; skipping a hidden child skips its whole
        // subtree.
        for (QQuickItem *child : root->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->inherits("QQuickImage"))
                out << child;
            out << shownImages(child);
        }
        return out;
    }
    // Every picture in the window has arrived (or failed); none is still loading.
    bool picturesSettled() const {
        // Images in the null, ready or error states all count as settled; only the loading state
        // holds a picture back.
        for (QQuickItem *i : shownImages(window()->contentItem()))
            if (i->property("status").toInt() == 2)  // Image.Loading
                return false;
        return true;
    }
    void backToHome() {
        // Depth 1 is the home page at the bottom of the stack, so every page above it is popped.
        while (navigator()->depth() > 1)
            navigator()->pop();
        QVERIFY(m_view.waitForPagesToSettle());
    }
    // A click can land while the header is still being laid out after the channel loaded
    // (the mode button joins the actions); one that opened nothing is tried again.
    bool openChannelMenuShowing(const QString &entry) {
        // Up to three clicks, each followed by a wait of up to 5 seconds; gives up at once if the
        // menu button itself is not shown.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QQuickItem *button = item(QStringLiteral("Channel menu"));
            if (!button)
                return false;
            clickOn(window(), button);
            if (QTest::qWaitFor([&] { return item(entry) != nullptr; }, 5000))
                return true;
        }
        return false;
    }
    // Scans the general channel's messages in row order and returns the first attachment of that
    // type, or a default attachment when there is none.
    chatkit::Attachment generalAttachment(const QString &type) {
        const auto &messages = channel(QStringLiteral("general"))->state()->messages();
        for (int row = 0; row < messages.size(); ++row)
            for (const chatkit::Attachment &a : messages.at(row).attachments)
                if (a.type == type)
                    return a;
        return {};
    }

private slots:
    void initTestCase() {
        // The cache is built on this directory's path, so the directory must exist first.
        QVERIFY(m_downloads.isValid());
        m_cache = std::make_unique<platform::DownloadCache>(m_downloads.path());
        // The cache and the opener are installed before the program is started.
        platform::DownloadCache::setCurrent(m_cache.get());
        platform::FileOpener::setCurrent(&m_opener);
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        QVERIFY2(m_view.startProgramSignedIn(QStringLiteral("admin"), &error), qPrintable(error));
        // A fixed size, so every saved picture has the same 1000 by 760 layout.
        window()->resize(1000, 760);
        // The assignment inside the condition is retried until homePage() returns a page, for up
        // to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((m_home = m_view.homePage()), 20000);
        QTRY_VERIFY(m_home->scope()->chatClient() && m_home->scope()->chatClient()->isConnected());
    }
    void cleanupTestCase() {
        // The program is stopped before the current cache and opener are cleared.
        m_view.stopProgram();
        platform::FileOpener::setCurrent(nullptr);
        platform::DownloadCache::setCurrent(nullptr);
    }

    // Each row runs channelMenuOpensTheGalleries once: the menu entry to click and the route that
    // should open.
    void channelMenuOpensTheGalleries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("route");
        QTest::newRow("photos and videos") << "Photos and videos" << kChannelMediaRoute;
        QTest::newRow("files") << "Files" << kChannelFilesRoute;
    }
    void channelMenuOpensTheGalleries() {
        QFETCH(QString, entry);
        QFETCH(QString, route);
        chatkit::Channel *general = channel(QStringLiteral("general"));
        // Pushes the channel page directly with the general channel; the menu button is waited for
        // below.
        navigator()->pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(ChannelPageArgs{general, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Channel menu")), 15000);
        QVERIFY(m_view.waitForPagesToSettle());
        QVERIFY(openChannelMenuShowing(entry));
        clickOn(window(), item(entry));
        QTRY_COMPARE(pageName(), route);
        // The gallery page must receive the same channel pointer that the channel page was opened
        // with.
        const auto args = navigator()->current()->arguments().value<ChannelPageArgs>();
        QCOMPARE(args.channel, general);
        backToHome();
    }

    void mediaGridAndViewerByKeys() {
        openChannelMedia(*navigator(), channel(QStringLiteral("general")));
        QQuickItem *grid = nullptr;
        // At least three cells are needed, because the viewer later steps from index 1 right to
        // index 2.
        QTRY_VERIFY_WITH_TIMEOUT((grid = window()->findChild<QQuickItem *>(QStringLiteral("mediaGrid"))) &&
                                     grid->isVisible() && grid->property("count").toInt() >= 3,
                                 15000);
        QTRY_VERIFY(view::shownItemNamed(window(), QStringLiteral("Video by "), view::NameMatch::Start));
        QVERIFY(view::shownItemNamed(window(), QStringLiteral("Photo by "), view::NameMatch::Start));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(), 15000);
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("gallery-media")));

        // Keys: End, Home, Right, then Enter opens the viewer at that cell.
        const int count = grid->property("count").toInt();
        // Without active focus on the grid, the key clicks below would not move its current index.
        grid->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_End);
        QCOMPARE(grid->property("currentIndex").toInt(), count - 1);
        QTest::keyClick(window(), Qt::Key_Home);
        QCOMPARE(grid->property("currentIndex").toInt(), 0);
        QTest::keyClick(window(), Qt::Key_Right);
        QCOMPARE(grid->property("currentIndex").toInt(), 1);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(pageName(), kMediaViewerRoute);
        QVERIFY(m_view.waitForPagesToSettle());
        // The viewer state is read from the page's "viewer" property to check its index directly.
        auto *viewer = qobject_cast<MediaViewerState *>(
            navigator()->current()->properties().value(QStringLiteral("viewer")).value<QObject *>());
        QVERIFY(viewer);
        // Enter opens the viewer at the grid's current cell, index 1 after Home and Right.
        QCOMPARE(viewer->currentIndex(), 1);
        QTest::keyClick(window(), Qt::Key_Right);
        QCOMPARE(viewer->currentIndex(), 2);
        QTest::keyClick(window(), Qt::Key_Left);
        QCOMPARE(viewer->currentIndex(), 1);
        QTest::keyClick(window(), Qt::Key_Home);
        QCOMPARE(viewer->currentIndex(), 0);
        QVERIFY(item(QStringLiteral("Show in channel")));
        QVERIFY(item(viewer->title()));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(), 15000);
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("media-viewer")));
        QTest::keyClick(window(), Qt::Key_End);
        QCOMPARE(viewer->currentIndex(), count - 1);
        // Escape leaves only the viewer, so the media gallery page is current again.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(pageName(), kChannelMediaRoute);
        backToHome();
    }

    void fileListDownloads() {
        openChannelFiles(*navigator(), channel(QStringLiteral("general")));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("Download club-handbook.pdf")), 15000);
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("gallery-files")));
        // Cleared so that the size check counts only the open caused by this click.
        m_opener.opened.clear();
        clickOn(window(), item(QStringLiteral("Download club-handbook.pdf")));
        QTRY_COMPARE(m_opener.opened.size(), 1);
        QVERIFY(m_opener.opened.first().endsWith(QStringLiteral("club-handbook.pdf")));
        // After the download, the entry offers to open the file and to show its folder.
        QTRY_VERIFY(item(QStringLiteral("Open club-handbook.pdf")));
        QVERIFY(item(QStringLiteral("Show in folder")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("gallery-files-downloaded")));

        // Space previews the entry with the focus; Escape comes back.
        QQuickItem *list = window()->findChild<QQuickItem *>(QStringLiteral("fileList"));
        QVERIFY(list);
        // Space previews the focused entry, which must be the PDF for the kind check below.
        list->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(pageName(), kFilePreviewRoute);
        QVERIFY(m_view.waitForPagesToSettle());
        // Finds the first FullScreenMediaState in the window's object tree.
        FullScreenMediaState *preview = window()->findChild<FullScreenMediaState *>();
        QVERIFY(preview);
        // Retried because the preview's status reaches Ready only after the file has loaded.
        QTRY_COMPARE(preview->status(), FullScreenMediaState::Status::Ready);
        QCOMPARE(preview->previewKind(), FullScreenMediaState::Kind::Pdf);
        QVERIFY(item(QStringLiteral("Document")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("preview-pdf")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(pageName(), kChannelFilesRoute);
        backToHome();
    }

    void emptyViews() {
        // The checks below expect the introductions channel to have neither media nor files.
        chatkit::Channel *introductions = channel(QStringLiteral("introductions"));
        openChannelMedia(*navigator(), introductions);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("No Media")), 15000);
        QVERIFY(view::shownItemNamed(window(), QStringLiteral("Photos or videos sent in this chat will"),
                                     view::NameMatch::Start));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("gallery-media-empty")));
        // Pops only the media page, so the files view opens on top of the home page.
        navigator()->pop();
        openChannelFiles(*navigator(), introductions);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("No Files")), 15000);
        QVERIFY(item(QStringLiteral("Files sent in this chat will appear here")));
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("gallery-files-empty")));
        backToHome();
    }

    // name selects how the attachment is built and suffixes the picture name; shown is the
    // accessible name that should appear.
    void previews_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");  // the accessible name of what shows the file
        QTest::newRow("picture") << "image" << "Picture";
        QTest::newRow("text") << "text" << "File text";
        QTest::newRow("failure") << "failure" << "Retry";
    }
    void previews() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        chatkit::Channel *general = channel(QStringLiteral("general"));
        chatkit::Attachment attachment;
        if (name == QLatin1String("image")) {
            // The URL of an image already in general is reused as a file attachment named
            // picnic.png, so it is previewed as a file.
            const chatkit::Attachment image = generalAttachment(QStringLiteral("image"));
            QVERIFY(!image.imageUrl.isEmpty());
            attachment.type = QStringLiteral("file");
            attachment.title = QStringLiteral("picnic.png");
            attachment.assetUrl = image.imageUrl;
        } else if (name == QLatin1String("text")) {
            chatkit::AttachmentFile file;
            file.name = QStringLiteral("minutes.txt");
            file.bytes = QByteArray("Minutes of the March meeting\n\n1. The picnic moves to Sunday.\n"
                                    "2. Bring your own cups.\n");
            // The size is taken from the bytes so the two agree.
            file.size = file.bytes.size();
            attachment.type = QStringLiteral("file");
            attachment.title = file.name;
            // Uploads the text to the general channel, waits for the upload, and uses the returned
            // file URL as the asset.
            attachment.assetUrl = QCoro::waitFor(general->uploadFile(file, QStringLiteral("file"))).file;
        } else {
            attachment.type = QStringLiteral("file");
            attachment.title = QStringLiteral("lost.pdf");
            // A path under the server's base URL that the test expects to fail, so the preview
            // shows Retry.
            attachment.assetUrl = m_view.server.baseUrl() + QStringLiteral("/cdn/nothing/here/lost.pdf");
        }
        openFilePreview(*navigator(), general, attachment);
        QTRY_VERIFY_WITH_TIMEOUT(item(shown), 15000);
        QVERIFY(item(attachment.title));
        QVERIFY(m_view.waitForPagesToSettle());
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(), 15000);
        QVERIFY(m_view.savePicturesInBothThemes(QStringLiteral("preview-") + name));
        QTest::keyClick(window(), Qt::Key_Escape);
        // The preview was pushed straight onto the home page, so one Escape brings the depth back
        // to 1.
        QTRY_COMPARE(navigator()->depth(), 1);
        QVERIFY(m_view.waitForPagesToSettle());
    }
};

QTEST_MAIN(GalleryViewTest)
#include "tst_gallery_view.moc"
