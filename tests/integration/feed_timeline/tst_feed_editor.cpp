// Posting and the post editor against the devserver: the stored fields of a new post
// over instants in and out of daylight saving time, picking and uploading images, the
// send rules, which uploads are deleted on cancel and on send, and a failed save.

#include "feed_fixture.h"

// Drives the post editor against a devserver that is started for each test and stopped after it. A
// test opens the editor through the timeline's add action or a card's edit, and waits for it with
// the fixture. It feeds file picks through the fixture's dialogs, then sends or closes the editor.
// It then checks the stored activity, the editor's image list, the dialogs shown, and the image
// uploads and deletions in the server's request log. The log is cleared after setup, so deletion
// and upload counts only cover the editor's own actions.
class FeedEditorTest : public QObject {
    Q_OBJECT
    FeedFixture f;

    // Lists, in request order, the "url" query field of every image DELETE since the log was last
    // cleared.
    QStringList deletedImages() {
        QStringList out;
        for (const Json &request : f.requests("DELETE", QRegularExpression("^/api/v1\\.0/images/?$")))
            out << QString::fromStdString(request["query"].value("url", std::string()));
        return out;
    }
    // Counts image uploads, each being a POST on the images endpoint.
    int uploads() { return int(f.requests("POST", QRegularExpression("^/api/v1\\.0/images/?$")).size()); }
    bool imageExists(FeedMember &m, const QString &url) {
        // Any FeedError from reading the image counts as missing; other exceptions are not caught.
        try {
            feedkit::waitFor(m.feed->images().get(url));
            return true;
        } catch (const feedkit::FeedError &) {
            return false;
        }
    }
    // Picks `files` into the open editor and waits until their uploads ended.
    static bool pick(FeedMember &m, AddActivityDialogState *editor, const QStringList &files) {
        // The fixture's picker answers addImg with the queued list. The wait ends true once that
        // list is used up and no upload runs, and false after kWaitMs.
        m.dialogs->picks << files;
        editor->addImg();
        return QTest::qWaitFor([&] { return m.dialogs->picks.isEmpty() && !editor->uploading(); }, FeedFixture::kWaitMs);
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    // Each stamp is the foreignId suffix these rows expect. The instant is shown at -0400 in May
    // and -0500 in January, to milliseconds, with the microseconds appended when they are
    // non-zero: 11:08:09.123Z becomes 07:08:09.123-0400, and 456 µs turns that into .123456.
    void newPostStoresItsFields_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("daylight saving") << "2024-05-06T11:08:09.123Z" << 0 << "2024-05-06 07:08:09.123-0400";
        QTest::newRow("standard time") << "2024-01-15T17:08:09.123Z" << 0 << "2024-01-15 12:08:09.123-0500";
        QTest::newRow("with microseconds") << "2024-05-06T11:08:09.123Z" << 456 << "2024-05-06 07:08:09.123456-0400";
    }
    void newPostStoresItsFields() {
        QFETCH(QString, iso);
        QFETCH(int, micros);
        QFETCH(QString, stamp);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        auto timeline = f.timeline(admin);
        const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
        // The editor takes its time from this clock. Adding the microseconds to the milliseconds
        // lets a sub-millisecond part reach the stamp.
        timeline->setClock([&] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()) +
                                                         std::chrono::microseconds(micros));
        });
        timeline->addActivity();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(editor && !editor->editing());
        // The second name contains a space, which the attachment's stored url must carry
        // percent-encoded.
        QVERIFY(pick(admin, editor, {f.localFile("a.png"), f.localFile("b c.png")}));
        const QList<DialogImgListItem> uploaded = editor->imgList();
        QCOMPARE(uploaded.size(), 2);
        editor->setText(QStringLiteral("Hello https://velmora.example"));
        editor->send();
        QTRY_VERIFY_WITH_TIMEOUT(FeedFixture::texts(*timeline).contains(QStringLiteral("Hello https://velmora.example")), 10000);

        // Reads the stored post back from admin's own timeline feed and finds it by its text.
        const auto page = feedkit::waitFor(admin.feed->flatFeed(QStringLiteral("timeline"), admin.id()).getActivities());
        const auto stored = std::find_if(page.results.begin(), page.results.end(), [](const feedkit::Activity &a) {
            return a.extraData.value("tweet", std::string()) == "Hello https://velmora.example";
        });
        QVERIFY(stored != page.results.end());
        QCOMPARE(stored->actor.id(), QStringLiteral("SU:") + admin.id());
        QCOMPARE(stored->verb, QStringLiteral("post"));
        // The object is stored as the JSON string "1".
        QCOMPARE(QString::fromStdString(stored->object.dump()), QStringLiteral("\"1\""));
        QCOMPARE(stored->foreignId, QStringLiteral("user:admin:") + stamp);
        // The stored time equals the clock's instant to the millisecond.
        QCOMPARE(stored->time.toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
        QCOMPARE(QString::fromStdString(stored->extraData.value("korvi_name", std::string())), admin.chatUser.name);
        QCOMPARE(QString::fromStdString(stored->extraData.value("feed_name", std::string())), QStringLiteral("admin"));
        const Json &attachments = stored->extraData["attachments"];
        QCOMPARE(int(attachments.size()), 2);
        for (int i = 0; i < 2; ++i) {
            // The stored url is the upload's url percent-encoded, with only letters, digits,
            // "-._~" and "!~*'()" left as they are: the same set encodeURIComponent keeps.
            QCOMPARE(QString::fromStdString(attachments[i]["url"].get<std::string>()),
                     QString::fromLatin1(QUrl::toPercentEncoding(uploaded[i].url, "!~*'()")));
            QVERIFY(attachments[i]["type"] == "image");
        }
    }

    // Picking eight files keeps six, which are uploaded in one batch. Once images are present the
    // image button does nothing. Removing an image sets it aside without a delete, and closing
    // deletes every upload of the editor.
    void picksAndUploads() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        auto timeline = f.timeline(admin);
        timeline->addActivity();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(editor);
        f.h->server.clearRequestLog();
        QStringList eight;
        for (int i = 0; i < 8; ++i)
            eight << f.localFile(QStringLiteral("pick%1.png").arg(i));
        QSignalSpy uploading(editor, &AddActivityDialogState::uploadingChanged);
        QVERIFY(pick(admin, editor, eight));
        // Two signals, on then off, show that the six uploads run as one spell and not one per
        // file.
        QCOMPARE(uploading.count(), 2);  // on, then off
        QCOMPARE(editor->imgList().size(), 6);
        QCOMPARE(uploads(), 6);
        for (const DialogImgListItem &item : editor->imgList())
            QCOMPARE(item.type, DialogImgTypeEnum::init);
        // With images present the image button does nothing.
        editor->addImg();
        // The picker was opened only once; the second addImg did not open it.
        QCOMPARE(admin.dialogs->pickCount, 1);
        // The bin takes the first image, whichever the gallery shows.
        const QString second = editor->imgList()[1].url;
        // Removes the image at index 0 and moves it to the removed list, with nothing deleted on
        // the service yet.
        editor->tempRemoveImg();
        QCOMPARE(editor->imgList().size(), 5);
        QCOMPARE(editor->imgList()[0].url, second);
        QCOMPARE(editor->removedList().size(), 1);
        QVERIFY(deletedImages().isEmpty());  // nothing deleted yet
        // Closing deletes every upload of this editor, removed ones too.
        editor->close();
        // All six uploads are deleted, the one set aside included.
        QTRY_COMPARE_WITH_TIMEOUT(deletedImages().size(), 6, 10000);
    }

    // A text file among the picks fails to upload. The spinner still ends, the good picture is
    // kept, and one snack bar names only the failed file.
    void failedUploadEndsTheSpinner() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        auto timeline = f.timeline(admin);
        timeline->addActivity();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(pick(admin, editor, {f.localFile("ok.png"), f.localFile("notes.txt", "not a picture")}));
        QVERIFY(!editor->uploading());
        QCOMPARE(editor->imgList().size(), 1);
        QCOMPARE(editor->imgList()[0].type, DialogImgTypeEnum::init);
        QCOMPARE(admin.dialogs->snacks.size(), 1);
        QVERIFY2(admin.dialogs->snacks[0].contains(QStringLiteral("notes.txt")), qPrintable(admin.dialogs->snacks[0]));
        QVERIFY(!admin.dialogs->snacks[0].contains(QStringLiteral("ok.png")));
    }

    // An empty text is refused, a text of blanks counts as a text, and a running upload refuses
    // the send.
    void sendRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whileUploading");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty text") << "" << false << false;
        QTest::newRow("blanks are a text") << "   " << false << true;
        QTest::newRow("upload running") << "text" << true << false;
    }
    void sendRules() {
        QFETCH(QString, text);
        QFETCH(bool, whileUploading);
        QFETCH(bool, sent);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        auto timeline = f.timeline(admin);
        timeline->addActivity();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(editor);
        editor->setText(text);
        if (whileUploading) {
            // Holds the next images request for 1.5 s, so the upload is still running when send is
            // tried. Without this support the test is skipped.
            if (!f.faultFeed(QStringLiteral("/api/v1.0/images"), 1, 0, 1500))
                QSKIP("this devserver has no feed fault injection yet");
            admin.dialogs->picks << QStringList{f.localFile("slow.png")};
            editor->addImg();
            QTRY_VERIFY_WITH_TIMEOUT(editor->uploading(), 5000);
        }
        editor->send();
        // The editor closes only when the send goes through. Each refused case shows the same
        // "Message cannot be empty" alert, the running-upload case included.
        QCOMPARE(editor->isClosed(), sent);
        QCOMPARE(admin.dialogs->alerts, sent ? QStringList() : QStringList{QStringLiteral("Message cannot be empty | OK")});
        if (sent)
            QTRY_VERIFY_WITH_TIMEOUT(FeedFixture::texts(*timeline).contains(text), 10000);
    }

    void editDeletesOnlyWhatItShould_data() {
        QTest::addColumn<bool>("send");
        QTest::newRow("cancel deletes only new uploads") << false;
        QTest::newRow("send deletes removed saved images") << true;
    }
    // A post with two saved pictures is edited: both are removed and one new picture is picked.
    // Sending deletes the two saved ones and keeps the new upload, which the edit reaction then
    // names. Cancelling deletes only the new upload and leaves the saved ones in place.
    void editDeletesOnlyWhatItShould() {
        QFETCH(bool, send);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        const QStringList saved{f.storeImage(admin, 1), f.storeImage(admin, 2)};
        const feedkit::Activity post = f.post(admin, QStringLiteral("with pictures"), FeedFixture::attachmentsOf(saved));
        auto timeline = f.timeline(admin);
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card);
        card->edit();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(editor && editor->editing());
        QCOMPARE(editor->text(), QStringLiteral("with pictures"));
        // The editor shows the saved addresses decoded, equal to the stored list.
        QCOMPARE(editor->imageSources(), saved);  // shown decoded
        // Cleared after the editor opened, so only the deletions caused by the edit are counted.
        f.h->server.clearRequestLog();
        editor->tempRemoveImg();
        editor->tempRemoveImg();
        QVERIFY(pick(admin, editor, {f.localFile("new.png")}));
        // With both saved pictures removed, the new upload is at index 0.
        const QString fresh = editor->imgList()[0].url;
        if (send) {
            editor->setText(QStringLiteral("one new picture"));
            editor->send();
            QTRY_COMPARE_WITH_TIMEOUT(deletedImages().size(), 2, 10000);
            const QStringList deleted = deletedImages();
            // Compared as sets, since the order of the two deletions is not fixed.
            QCOMPARE(QSet<QString>(deleted.begin(), deleted.end()), QSet<QString>(saved.begin(), saved.end()));
            QVERIFY(!imageExists(admin, saved[0]));
            QVERIFY(imageExists(admin, fresh));
            QTRY_COMPARE_WITH_TIMEOUT(FeedFixture::texts(*timeline).value(0), QStringLiteral("one new picture"), 10000);
            const auto edits = feedkit::waitFor(admin.feed->reactions().filter(QStringLiteral("activity_id"), post.id,
                                                                               QStringLiteral("edit")));
            QCOMPARE(int(edits.results.size()), 1);
            // The edit's "img" holds the new upload's url, encoded as for a new post.
            QCOMPARE(QString::fromStdString(edits.results[0].data["img"][0]["url"].get<std::string>()),
                     QString::fromLatin1(QUrl::toPercentEncoding(fresh, "!~*'()")));
        } else {
            editor->close();
            QTRY_COMPARE_WITH_TIMEOUT(deletedImages(), QStringList{fresh}, 10000);
            QVERIFY(imageExists(admin, saved[0]) && imageExists(admin, saved[1]));
        }
    }

    void failedSaveReopensTheEditor_data() {
        QTest::addColumn<bool>("edit");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    // The save request is made to fail with 500: the reaction endpoint when editing, admin's
    // timeline feed when adding. A new editor then opens with the same text and images, and one
    // snack bar is shown. Sending again succeeds, and no upload is deleted along the way.
    void failedSaveReopensTheEditor() {
        QFETCH(bool, edit);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        const feedkit::Activity post = f.post(admin, QStringLiteral("before"));
        auto timeline = f.timeline(admin);
        if (edit)
            FeedFixture::cardOf(*timeline, post.id)->edit();
        else
            timeline->addActivity();
        AddActivityDialogState *editor = FeedFixture::waitForEditor(*timeline);
        QVERIFY(editor);
        QVERIFY(pick(admin, editor, {f.localFile("kept.png")}));
        const QList<DialogImgListItem> images = editor->imgList();
        // An edit saves as a reaction and a new post as an activity on admin's timeline feed, so
        // the failure is aimed at the matching path.
        const QString prefix = edit ? QStringLiteral("/api/v1.0/reaction") : QStringLiteral("/api/v1.0/feed/timeline/") + admin.id();
        if (!f.faultFeed(prefix, 1, 500))
            QSKIP("this devserver has no feed fault injection yet");
        editor->setText(QStringLiteral("typed with care"));
        // A QPointer is used so the comparison below stays valid even if the failed editor is
        // destroyed.
        QPointer<AddActivityDialogState> first(editor);
        editor->send();
        QTRY_VERIFY_WITH_TIMEOUT(timeline->editor() && timeline->editor() != first.data(), 10000);
        AddActivityDialogState *again = timeline->editor();
        QCOMPARE(again->text(), QStringLiteral("typed with care"));
        // The reopened editor carries over the images uploaded before the failure.
        QCOMPARE(again->imgList(), images);
        QCOMPARE(admin.dialogs->snacks.size(), 1);
        f.h->server.clearRequestLog();
        again->send();
        QTRY_VERIFY_WITH_TIMEOUT(FeedFixture::texts(*timeline).contains(QStringLiteral("typed with care")), 10000);
        // Neither the failed send nor the successful one deleted the kept upload.
        QVERIFY(deletedImages().isEmpty());
    }

    // A feed user without "username" in its data stops the add flow before the editor opens: one
    // snack bar, and the picker is never shown.
    void missingUsernameStopsBeforeTheEditor() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        feedkit::FeedUser nameless = admin.feedUser;
        nameless.data.erase("username");
        TimelineScreenState timeline(nameless, admin.chatUser, admin.scope);
        feedkit::waitFor(timeline.start());
        feedkit::waitFor(timeline.addFlow());
        QVERIFY(!timeline.editor());
        QCOMPARE(admin.dialogs->snacks.size(), 1);
        QCOMPARE(admin.dialogs->pickCount, 0);
    }
};

// Runs the tests without a GUI application; the moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(FeedEditorTest)
#include "tst_feed_editor.moc"
