// Group settings against the devserver: who sees which tile, the writing permission
// (set, unset, unknown values, a refusal after the viewer lost the right), visibility, the
// group name through the text input page, the group picture (uploaded to the chat service
// as the channel's image, not as anybody's avatar), and the description and join-link
// panels (✕/✓, unsaved text kept through unrelated changes, failures put back).

#include "lists_fixture.h"

#include "channel_page_args.h"
#include "channel_permission_state.h"
#include "description_config_state.h"
#include "group_settings_screen_state.h"
#include "group_settings_text_input.h"
#include "join_link_config_state.h"
#include "test_images.h"

#include "chatkit/core/detached.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace chatkit;

// Each test runs against a devserver that init starts and cleanup stops, so the server is started
// anew for every test.
class GroupSettingsTest : public QObject {
    Q_OBJECT
    ListsFixture f;

    // Pushes the GroupSettingsScreen route for this channel onto the viewer's navigator; the state
    // objects in the tests are bound to the returned route with setRoute.
    PageRoute *openSettings(SignedIn &viewer, Channel *channel) {
        return viewer.navigator->push(std::make_unique<PageRoute>(
            RouteSettings{QStringLiteral("GroupSettingsScreen"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}})},
            QUrl()));
    }

    // Takes the viewer's own handle of the messaging channel and waits for watch to finish, so its
    // state is loaded before a screen reads it.
    static Channel *seenBy(SignedIn &viewer, const QString &id) {
        Channel *channel = viewer.client->channel(QStringLiteral("messaging"), id);
        QCoro::waitFor(channel->watch());
        return channel;
    }

    // The channel's custom data as the service holds it now.
    CustomData storedData(const QString &id) {
        // Reads through a separate admin session and a freshly queried handle, so the result shows
        // what the server stored rather than a viewer's cached copy.
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        Channel *fresh = admin.client->channel(QStringLiteral("messaging"), id);
        QCoro::waitFor(fresh->query({}));
        return fresh->extraData();
    }

    // A group of alice (owner) and bob with this custom data.
    Channel *group(SignedIn &alice, const QString &id, Json data = Json::object()) {
        return f.makeChannel(alice, id, {alice.id(), f.userId(QStringLiteral("bob"))}, std::move(data));
    }

    // Another member changes the group's custom data, and `watcher` sees it arrive.
    void changeElsewhere(Channel *watcher, const QString &id, const Json &set) {
        // A second alice session makes the change, so it reaches the watcher as an event; the spy
        // is attached before the update so an early event is not missed, and the wait allows 10
        // seconds.
        SignedIn &alice2 = f.signIn(QStringLiteral("alice"));
        Channel *other = seenBy(alice2, id);
        QSignalSpy arrived(watcher->state(), &ChannelState::extraDataChanged);
        QCoro::waitFor(other->updatePartial(set));
        QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), 10000);
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    // The owner and staff may edit the group while a plain member may not, and only the admin
    // account counts as staff.
    void tilesByViewer_data() {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("mayEdit");
        QTest::addColumn<bool>("staff");
        QTest::newRow("owner") << "alice" << true << false;
        QTest::newRow("plain member") << "bob" << false << false;
        QTest::newRow("staff") << "admin" << true << true;
    }
    void tilesByViewer() {
        QFETCH(QString, viewer);
        QFETCH(bool, mayEdit);
        QFETCH(bool, staff);
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        f.makeChannel(alice, QStringLiteral("tiles"),
                      {alice.id(), f.userId(QStringLiteral("bob")), f.userId(QStringLiteral("admin"))});
        // Reuses alice's existing session when she is the viewer instead of signing her in again.
        SignedIn &me = viewer == QLatin1String("alice") ? alice : f.signIn(viewer);
        GroupSettingsScreenState state;
        state.setRoute(openSettings(me, seenBy(me, QStringLiteral("tiles"))));
        QVERIFY(state.loaded());
        QVERIFY(state.showsGroupName());
        QCOMPARE(state.mayEditGroup(), mayEdit);
        QCOMPARE(state.viewerIsStaff(), staff);
    }

    // A channel whose id starts with customer_service- hides the name tile, and the support
    // account viewing it counts as staff who may edit.
    void customerServiceChannelHasNoNameTile() {
        SignedIn &support = f.signIn(QStringLiteral("support"));
        const QString carol = f.userId(QStringLiteral("carol"));
        Channel *channel = f.makeChannel(support, QStringLiteral("customer_service-") + carol, {support.id(), carol});
        GroupSettingsScreenState state;
        state.setRoute(openSettings(support, channel));
        QVERIFY(!state.showsGroupName());
        QVERIFY(state.viewerIsStaff());
        QVERIFY(state.mayEditGroup());
    }

    // The stored session_permission maps to an index: absent is 0 (Allowed), shadowed is 1, ban is
    // 2; choosing 0 removes the key instead of storing a value.
    void permission_data() {
        QTest::addColumn<QString>("stored");  // null: no value
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("storedAfter");  // null: the key is gone
        QTest::newRow("none, then shadowed") << QString() << 0 << "Allowed" << 1 << "shadowed";
        QTest::newRow("shadowed, then ban") << "shadowed" << 1 << "Shadowed" << 2 << "ban";
        QTest::newRow("ban, then allowed unsets") << "ban" << 2 << "Disabled" << 0 << QString();
        // An unknown stored value reads as index 0, and storing 0 then removes the key altogether.
        QTest::newRow("unknown shows allowed") << "everyone" << 0 << "Allowed" << 0 << QString();
    }
    void permission() {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, shown);
        QFETCH(int, choice);
        QFETCH(QString, storedAfter);
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Json data = Json::object();
        // A null stored value means the group is created without the key.
        if (!stored.isNull())
            data["session_permission"] = stored.toStdString();
        Channel *channel = group(alice, QStringLiteral("permission"), data);
        ChannelPermissionState switcher;
        switcher.setRoute(openSettings(alice, channel));
        switcher.setChannel(channel);
        QCOMPARE(switcher.currentIndex(), index);
        QCOMPARE(switcher.shownText(), shown);
        QSignalSpy busy(&switcher, &ChannelPermissionState::busyChanged);

        QVERIFY(QCoro::waitFor(switcher.store(choice)));
        // busyChanged fires twice, once on and once off, around the single store.
        QCOMPARE(busy.size(), 2);
        QVERIFY(!switcher.busy());
        QCOMPARE(switcher.currentIndex(), choice);
        const CustomData after = storedData(QStringLiteral("permission"));
        // Presence is checked on its own so that a removed key is told apart from a stored value.
        QCOMPARE(after.contains("session_permission"), !storedAfter.isNull());
        if (!storedAfter.isNull())
            QCOMPARE(after.text("session_permission").value_or(QString()), storedAfter);
    }

    // bob is made a moderator when the channel is created, then demoted by the owner through a raw
    // server request; his open switcher must fail the store, fall back to the stored index, report
    // the refusal and leave the server unchanged.
    void refusalAfterDemotionRestoresTheControl() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        const QString bobId = f.userId(QStringLiteral("bob"));
        // The member list mixes a plain user id for alice with an object that gives bob the
        // channel_moderator role.
        Json members = Json::array({alice.id().toStdString(),
                                    Json{{"user_id", bobId.toStdString()}, {"channel_role", "channel_moderator"}}});
        Channel *made = alice.client->channel(QStringLiteral("messaging"), QStringLiteral("demoted"),
                                              CustomData(Json{{"members", members}}));
        QCoro::waitFor(made->watch());
        SignedIn &bob = f.signIn(QStringLiteral("bob"));
        Channel *channel = seenBy(bob, QStringLiteral("demoted"));
        GroupSettingsScreenState settings;
        settings.setRoute(openSettings(bob, channel));
        QVERIFY(settings.mayEditGroup());
        ChannelPermissionState switcher;
        switcher.setRoute(settings.route());
        switcher.setChannel(channel);

        // The owner takes the right away; bob's screen still offers the switcher.
        const auto token = f.h->server.login(QStringLiteral("alice"))["cT"].get<std::string>();
        // Posts demote_moderators for bob straight to the chat service's channel endpoint, with
        // the api key as a query parameter.
        const HttpResult demoted = f.h->server.send(
            "POST",
            QUrl(f.h->config.chatUrl).path() + QStringLiteral("/channels/messaging/demoted?api_key=") + f.h->server.apiKey(),
            QByteArray::fromStdString(Json{{"demote_moderators", {bobId.toStdString()}}}.dump()), "application/json",
            {{"Authorization", QByteArray::fromStdString(token)}, {"stream-auth-type", "jwt"}});
        // Either success status is accepted; otherwise the response body becomes the failure
        // message.
        QVERIFY2(demoted.status == 200 || demoted.status == 201, demoted.body.constData());

        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        QSignalSpy shown(&switcher, &ChannelPermissionState::currentIndexChanged);
        QVERIFY(!QCoro::waitFor(switcher.store(2)));
        QVERIFY(!switcher.busy());
        QCOMPARE(switcher.currentIndex(), 0);
        QVERIFY(shown.size() >= 1);  // the drop-down is told to show the stored value again
        QCOMPARE(snack.size(), 1);
        QVERIFY2(snack.first().first().toString().contains(QStringLiteral("not allowed")),
                 qPrintable(snack.first().first().toString()));
        QVERIFY(!storedData(QStringLiteral("demoted")).contains("session_permission"));
    }

    // Making the group public stores public as true and the default join link, which shows the
    // join-link panel with the pro switch on; making it private removes both keys and hides the
    // panel again.
    void visibility() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        Channel *channel = f.makeChannel(admin, QStringLiteral("visible"), {admin.id(), f.userId(QStringLiteral("bob"))});
        GroupSettingsScreenState state;
        state.setRoute(openSettings(admin, channel));
        JoinLinkConfigState link;
        link.setRoute(state.route());
        link.setChannel(channel);
        QVERIFY(!state.isPublic());
        QVERIFY(!link.shown());

        QVERIFY(QCoro::waitFor(state.changeVisibility(true)));
        CustomData stored = storedData(QStringLiteral("visible"));
        QCOMPARE(stored.boolean("public"), std::optional<bool>(true));
        QCOMPARE(stored.text("joinLink"), std::optional<QString>(f.h->config.defaultJoinLink));
        QVERIFY(state.isPublic());
        QVERIFY(link.shown());
        QVERIFY(link.proChannel());
        QCOMPARE(link.editor(), f.h->config.defaultJoinLink);

        QVERIFY(QCoro::waitFor(state.changeVisibility(false)));
        stored = storedData(QStringLiteral("visible"));
        QVERIFY(!stored.contains("public"));
        QVERIFY(!stored.contains("joinLink"));
        QVERIFY(!state.isPublic());
        QVERIFY(!state.visibilityBusy());
        QVERIFY(!link.shown());
    }

    // With the channel's calls made to fail, the change returns false, clears the busy flag,
    // leaves the group private and posts one snack bar.
    void failedVisibilityChangeUnlocksAndReports() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        Channel *channel = f.makeChannel(admin, QStringLiteral("stays-hidden"), {admin.id()});
        GroupSettingsScreenState state;
        state.setRoute(openSettings(admin, channel));
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/stays-hidden")));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        QVERIFY(!QCoro::waitFor(state.changeVisibility(true)));
        QVERIFY(!state.visibilityBusy());
        QVERIFY(!state.isPublic());
        QCOMPARE(snack.size(), 1);
    }

    // A returned string becomes the new name; popping with nothing, as the back row does, keeps
    // Garden.
    void groupNameThroughTheTextInputPage_data() {
        QTest::addColumn<QVariant>("returned");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("a new name") << QVariant(QStringLiteral("Allotment")) << "Allotment";
        QTest::newRow("back: nothing returned") << QVariant() << "Garden";
    }
    void groupNameThroughTheTextInputPage() {
        QFETCH(QVariant, returned);
        QFETCH(QString, nameAfter);
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("renamed"), Json{{"name", "Garden"}});
        GroupSettingsScreenState state;
        PageRoute *route = openSettings(alice, channel);
        state.setRoute(route);
        bool changed = false;
        bool ended = false;
        // changeName waits for the text input page to be popped, so it runs detached here; the
        // coroutine reports its result through the pointers and sets ended when it finishes.
        chatkit::runDetached([](GroupSettingsScreenState *s, bool *changed, bool *ended) -> QCoro::Task<> {
            *changed = co_await s->changeName();
            *ended = true;
        }(&state, &changed, &ended), QStringLiteral("test"));

        // The page now on top is the text input route, titled Group Name and prefilled with the
        // current name.
        PageRoute *page = alice.navigator->current();
        QCOMPARE(page->name(), kTextInputRoute);
        QCOMPARE(page->properties().value(QStringLiteral("title")).toString(), QStringLiteral("Group Name"));
        QCOMPARE(page->properties().value(QStringLiteral("initialText")).toString(), QStringLiteral("Garden"));
        // Popping with the row's value resumes changeName.
        alice.navigator->pop(returned);
        QTRY_VERIFY(ended);
        // changeName returns true only when a value came back, and the navigator is left on the
        // settings route either way.
        QCOMPARE(changed, returned.isValid());
        QCOMPARE(alice.navigator->current(), route);
        QCOMPARE(storedData(QStringLiteral("renamed")).text("name").value_or(QString()), nameAfter);
        QCOMPARE(state.groupName(), nameAfter);
    }

    // A 1000 by 500 PNG is offered through the file dialog stub; the channel's stored image must
    // be a 256-pixel square on the server while alice's account image stays as it was.
    void groupPictureIsTheChannelsImage() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("pictured"));
        const QString avatarBefore = alice.client->currentUser()->image;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testing::pngImage(1000, 500));
        file.close();
        f.frame->dialogs->nextFile = path;  // the file dialog's answer
        GroupSettingsScreenState state;
        state.setRoute(openSettings(alice, channel));
        QSignalSpy busy(&state, &GroupSettingsScreenState::busyChanged);

        QVERIFY(QCoro::waitFor(state.changeAvatar()));
        // busyChanged fires twice, once when the upload becomes busy and once when it ends.
        QCOMPARE(busy.size(), 2);
        QVERIFY(!state.avatarBusy());
        const QString image = storedData(QStringLiteral("pictured")).text("image").value_or(QString());
        QVERIFY(!image.isEmpty());
        // The centre square of the picture, 256 pixels a side, on the chat service's storage.
        const HttpResult fetched = f.h->server.get(QUrl(image).path() + QLatin1Char('?') + QUrl(image).query());
        QCOMPARE(fetched.status, 200);
        QCOMPARE(QImage::fromData(fetched.body).size(), QSize(256, 256));
        // Nobody's account avatar changed.
        QCOMPARE(alice.client->currentUser()->image, avatarBefore);
    }

    // An empty nextFile makes the picker report a cancel, so changeAvatar returns false without
    // storing an image.
    void cancelledPickChangesNothing() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("unpictured"));
        f.frame->dialogs->nextFile.clear();  // the file dialog cancelled
        GroupSettingsScreenState state;
        state.setRoute(openSettings(alice, channel));
        QVERIFY(!QCoro::waitFor(state.changeAvatar()));
        QVERIFY(!state.avatarBusy());
        QVERIFY(!storedData(QStringLiteral("unpictured")).contains("image"));
    }

    // --- panels ---

    void descriptionButtonsFollowTheStoredValue() {
        // Saving the empty editor stores an empty description, which is a value rather than a
        // missing key, after which the editor no longer differs.
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("described"));
        DescriptionConfigState panel;
        panel.setRoute(openSettings(alice, channel));
        panel.setChannel(channel);
        // No description yet: an empty editor that still differs from it.
        QCOMPARE(panel.editor(), QString());
        QVERIFY(panel.differs());
        // savingChanged fires on and off, twice in all.
        QSignalSpy saving(&panel, &ChannelTextField::savingChanged);
        QVERIFY(QCoro::waitFor(panel.saveEditor()));
        QCOMPARE(saving.size(), 2);
        QCOMPARE(storedData(QStringLiteral("described")).text("description"), std::optional<QString>(QString()));
        QVERIFY(!panel.differs());

        panel.setEditor(QStringLiteral("Tomatoes"));
        QVERIFY(panel.differs());
        // revert puts the stored text back and emits focusReleased once.
        QSignalSpy released(&panel, &ChannelTextField::focusReleased);
        panel.revert();
        QCOMPARE(panel.editor(), QString());
        QVERIFY(!panel.differs());
        QCOMPARE(released.size(), 1);
    }

    // A change to another key leaves the half-typed draft alone; a change to the description
    // itself replaces the draft with the new stored text.
    void unsavedTextSurvivesOtherChanges() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("drafting"), Json{{"description", "Old"}});
        DescriptionConfigState panel;
        panel.setRoute(openSettings(alice, channel));
        panel.setChannel(channel);
        QCOMPARE(panel.editor(), QStringLiteral("Old"));
        panel.setEditor(QStringLiteral("Half-typed"));

        changeElsewhere(channel, QStringLiteral("drafting"), Json{{"name", "Renamed"}});
        QCOMPARE(panel.editor(), QStringLiteral("Half-typed"));

        changeElsewhere(channel, QStringLiteral("drafting"), Json{{"description", "New"}});
        QCOMPARE(panel.editor(), QStringLiteral("New"));
        QVERIFY(!panel.differs());
    }

    // After a failed save the editor is put back to the stored Kept, saving is off, one snack bar
    // is shown and the server still holds Kept.
    void failedSaveRevertsAndReports() {
        SignedIn &alice = f.signIn(QStringLiteral("alice"));
        Channel *channel = group(alice, QStringLiteral("unsaved"), Json{{"description", "Kept"}});
        DescriptionConfigState panel;
        panel.setRoute(openSettings(alice, channel));
        panel.setChannel(channel);
        panel.setEditor(QStringLiteral("Lost"));
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/unsaved")));
        QSignalSpy snack(f.frame->dialogs, &Dialogs::snackBarRequested);
        QVERIFY(!QCoro::waitFor(panel.saveEditor()));
        QVERIFY(!panel.saving());
        QCOMPARE(panel.editor(), QStringLiteral("Kept"));
        QCOMPARE(snack.size(), 1);
        QCOMPARE(storedData(QStringLiteral("unsaved")).text("description"), std::optional<QString>("Kept"));
    }

    // Turning the pro switch on for a public channel fills the editor with the default join link
    // already stored, so nothing differs; a failed switch-off keeps it on, and the next attempt
    // succeeds and removes joinLink.
    void proChannelSwitch() {
        SignedIn &admin = f.signIn(QStringLiteral("admin"));
        Channel *channel = f.makeChannel(admin, QStringLiteral("pro"), {admin.id()}, Json{{"public", true}});
        JoinLinkConfigState panel;
        panel.setRoute(openSettings(admin, channel));
        panel.setChannel(channel);
        QVERIFY(panel.shown());
        QVERIFY(!panel.proChannel());

        QVERIFY(QCoro::waitFor(panel.switchProChannel(true)));
        QVERIFY(panel.proChannel());
        QCOMPARE(panel.editor(), f.h->config.defaultJoinLink);
        QVERIFY(!panel.differs());
        panel.setEditor(QStringLiteral("https://example.org/apply"));
        QVERIFY(QCoro::waitFor(panel.saveEditor()));
        QCOMPARE(storedData(QStringLiteral("pro")).text("joinLink"), std::optional<QString>("https://example.org/apply"));

        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/channels/messaging/pro")));
        QVERIFY(!QCoro::waitFor(panel.switchProChannel(false)));
        QVERIFY(panel.proChannel());  // still stored: the switch stays on
        QVERIFY(!panel.saving());

        // The second switch-off succeeds, so the failure set up before the first attempt no longer
        // applies here.
        QVERIFY(QCoro::waitFor(panel.switchProChannel(false)));
        QVERIFY(!panel.proChannel());
        QVERIFY(!storedData(QStringLiteral("pro")).contains("joinLink"));
    }
};

QTEST_MAIN(GroupSettingsTest)
#include "tst_group_settings.moc"
