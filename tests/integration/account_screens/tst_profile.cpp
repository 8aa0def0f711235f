// The profile page against the devserver: updates and their refusals, account deletion
// (accepted: signed out and refused at the next login; refused: still signed in) and the
// avatar from the picked file to the chat user's picture.

#include "harness.h"

#include "app_routes.h"
#include "login_page_state.h"
#include "navigator.h"
#include "profile_page_state.h"
#include "recovery_page_args.h"
#include "scope.h"

#include "chat/korvi_chat_client.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// Each test slot gets a fresh frame from init and loses it in cleanup. Most tests build their page
// through openProfile, so the members below hold state for one test only.
class ProfileTest : public QObject {
    Q_OBJECT
    StartedFrame m_f;
    // QPointer becomes null once the chat client object is deleted, which lets
    // refusedDeletionStaysSignedIn check that a refused deletion leaves the client alive.
    QPointer<KorviChatClient> m_chat;
    // The home scope is built in openProfile with the connected chat client as its service and the
    // frame's scope as parent. The home navigator keeps a raw pointer to it, which is why cleanup
    // resets the navigator first.
    std::unique_ptr<Scope> m_home;
    std::unique_ptr<Navigator> m_homeNavigator;
    // Holds the PNG and fake picture files that the avatar tests hand to the file dialog.
    QTemporaryDir m_files;

    // Alice signed in, her home's navigator with the profile page over the main page.
    ProfilePageState *openProfile(const std::function<void(nlohmann::ordered_json &)> &edit = {}) {
        // The optional edit can change the stored sign-in record before the chat client connects.
        // The failure tests use it to set the token to "expired", so the server later refuses the
        // request while the page still opens.
        m_f.h->storeSignIn(QStringLiteral("alice"), edit);
        m_chat = m_f.h->connectedChatClient(QStringLiteral("alice"), m_f.frame->owner.get());
        Scope::Services services;
        services.chatClient = m_chat;
        m_home = std::make_unique<Scope>(services, m_f.frame->scope);
        // Routes on the home navigator are built by AppRoutes::generateRoute within the home
        // scope, apart from the frame's own navigator.
        m_homeNavigator = std::make_unique<Navigator>(&AppRoutes::generateRoute, m_home.get());
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));  // stands for "/home"
        m_homeNavigator->pushNamed(QStringLiteral("/settings_page"));    // stands for the main page
        m_homeNavigator->pushNamed(QStringLiteral("/profile_page"));
        // The page state gets the frame's owner as parent and is not deleted here.
        auto *state = new ProfilePageState(m_f.frame->owner.get());
        // Binding the state to the profile route on top of the home navigator makes the page's
        // pops and pushes show up in homeTop.
        state->setRoute(m_homeNavigator->current());
        return state;
    }
    // Tests read the result through this: an accepted update pops back to "/settings_page", while
    // a refusal leaves "/profile_page" on top.
    QString homeTop() const { return m_homeNavigator->current()->name(); }
    // QImage::save picks PNG from the ".png" suffix. Its result is not checked, so a failed save
    // only shows later, when the page reads the file.
    QString pngFile(const QString &name, const QImage &image) {
        const QString path = m_files.filePath(name);
        image.save(path);
        return path;
    }
    HttpResult fetch(const QString &address) {
        const QUrl url(address);
        return m_f.h->server.get(url.path() + QLatin1Char('?') + url.query());
    }

private slots:
    void init() {
        QString error;
        // A frame that fails to start fails the test with the harness's own error text.
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanup() {
        // The navigator goes before the scope it points into, and both go before the frame stops.
        m_homeNavigator.reset();
        m_home.reset();
        m_f.stop();
    }

    void opensWithTheChatUsersNameAndAddress() {
        ProfilePageState *page = openProfile();
        // The page takes its user name from the chat client's current user, not from a separately
        // typed value.
        QCOMPARE(page->username(), m_chat->currentUser()->displayName());
        QCOMPARE(page->email(), QStringLiteral("alice@demo.korvi.test"));
    }

    // Two rows collide with the demo user bob on one field each and keep alice's own value in the
    // other field, so only one error is expected. The third row changes both fields to unused
    // values.
    void updateRefusalsAndSuccess_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("emailError");
        QTest::newRow("taken user name") << "bob" << "alice@demo.korvi.test" << "Username is already taken" << "";
        QTest::newRow("taken e-mail") << "alice" << "bob@demo.korvi.test" << "" << "Email is already registered";
        QTest::newRow("accepted") << "alice2" << "alice2@example.org" << "" << "";
    }
    void updateRefusalsAndSuccess() {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, usernameError);
        QFETCH(QString, emailError);
        ProfilePageState *page = openProfile();
        page->setUsername(username);
        page->setEmail(email);
        QCoro::waitFor(page->doUpdate());
        QVERIFY(!page->updating());
        // An update counts as accepted only when neither field error is expected. An accepted
        // update leaves the profile page, which is why the error checks below are skipped for it.
        const bool accepted = usernameError.isEmpty() && emailError.isEmpty();
        QCOMPARE(homeTop(), accepted ? QStringLiteral("/settings_page") : QStringLiteral("/profile_page"));
        if (accepted)
            return;
        QCOMPARE(page->usernameError(), usernameError);
        QCOMPARE(page->emailError(), emailError);
        // A refusal tied to a field must not also show a general error.
        QCOMPARE(page->generalError(), QString());
    }

    // Neither failure belongs to a field: the server refuses an expired token, and a server that
    // nobody listens on gives no answer. Both must land in the general error.
    void updateFailuresShowAGeneralError_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::newRow("expired sign-in (no key)") << "" << "Invalid or expired token";
        QTest::newRow("nobody listens") << "http://127.0.0.1:9" << "Error connecting, retry";
    }
    void updateFailuresShowAGeneralError() {
        QFETCH(QString, server);
        QFETCH(QString, shown);
        // Only the expired row edits the stored record. The other row keeps a valid sign-in and
        // points the account server at the dead address after the page has opened.
        ProfilePageState *page = openProfile([&](nlohmann::ordered_json &record) {
            if (server.isEmpty())
                record["token"] = "expired";
        });
        if (!server.isEmpty())
            m_f.h->config.accountServer = server;
        page->setEmail(QStringLiteral("new@example.org"));
        QCoro::waitFor(page->doUpdate());
        QCOMPARE(page->generalError(), shown);
        QVERIFY(!page->updating());
        QCOMPARE(homeTop(), QStringLiteral("/profile_page"));
    }

    void invalidEmailSendsNothing() {
        ProfilePageState *page = openProfile();
        // The address is refused before sending: the count of update POSTs staying at 0 proves
        // that no request left.
        page->setEmail(QStringLiteral("a@b.c1"));
        QCoro::waitFor(page->doUpdate());
        QCOMPARE(page->emailError(), QStringLiteral("Please enter a valid email"));
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/update")), 0);
    }

    void changePasswordOpensTheResetPageBackToTheProfile() {
        ProfilePageState *page = openProfile();
        // Changing the password leaves the profile on the stack, pushing the reset page with a
        // return route back to it and a non-empty token.
        QCoro::waitFor(page->doChangePassword());
        QCOMPARE(homeTop(), QStringLiteral("/reset_password"));
        const auto args = m_homeNavigator->current()->arguments().value<ResetPasswordPageArgs>();
        QCOMPARE(args.returnRoute, QStringLiteral("/profile_page"));
        QVERIFY(!args.token.isEmpty());
    }

    void deletionSignsOutAndTheLoginRefuses() {
        ProfilePageState *page = openProfile();
        // A declined confirmation must send nothing; the 0 count below checks that before the
        // confirmed run.
        m_f.frame->dialogs->confirmAnswer = false;
        QCoro::waitFor(page->doDeleteAccount());
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/update")), 0);
        m_f.frame->dialogs->confirmAnswer = true;
        QCoro::waitFor(page->doDeleteAccount());
        // Both confirmations are recorded, the declined one and the accepted one, followed by the
        // notice that the account was deleted.
        QCOMPARE(m_f.frame->dialogs->asked,
                 QStringList({QStringLiteral("Delete Account | Are you sure you want to delete your account? | DELETE ACCOUNT | CANCEL"),
                              QStringLiteral("Delete Account | Are you sure you want to delete your account? | DELETE ACCOUNT | CANCEL"),
                              QStringLiteral("Delete Account | account has been deleted | OK")}));
        // After deletion the secure store is empty and the frame's navigator holds only
        // "/login_page", at depth 1.
        QVERIFY(m_f.h->store.entries().isEmpty());
        QCOMPARE(m_f.frame->navigator->current()->name(), QStringLiteral("/login_page"));
        QCOMPARE(m_f.frame->navigator->depth(), 1);

        // A fresh login with alice's correct demo password proves the server refuses the deleted
        // account, and its message is shown upper-cased.
        auto *login = new LoginPageState(m_f.frame->owner.get());
        login->setRoute(m_f.frame->navigator->current());
        login->setUsername(QStringLiteral("alice"));
        login->setPassword(m_f.h->server.demoUser(QStringLiteral("alice")).password);
        QCoro::waitFor(login->doLogin());
        QCOMPARE(login->errorText(), QStringLiteral("ACCOUNT HAS BEEN DELETED"));
    }

    void refusedDeletionStaysSignedIn() {
        // With the token expired, the server refuses the deletion. The page must alert once, keep
        // the "user" entry, stay on the profile and leave the chat client alive.
        ProfilePageState *page = openProfile([](nlohmann::ordered_json &record) { record["token"] = "expired"; });
        QCoro::waitFor(page->doDeleteAccount());
        QCOMPARE(m_f.frame->dialogs->alerts, QStringList{QStringLiteral("Info | Invalid or expired token | OK")});
        QVERIFY(m_f.h->store.entries().contains(QStringLiteral("user")));
        QCOMPARE(homeTop(), QStringLiteral("/profile_page"));
        QVERIFY(m_chat);
    }

    // The picked 1000 x 500 picture becomes its centre 256 x 256 square in the same format;
    // the chat user's picture is the stored file, addressed without the upload key.
    void avatarUploadsTheCentreSquare() {
        ProfilePageState *page = openProfile();
        QImage wide(1000, 500, QImage::Format_RGB32);
        wide.fill(Qt::red);
        // Columns 250 to 749 are exactly the centre square: (1000 - 500) / 2 = 250 and 250 + 500 =
        // 750. Cropping the centre and scaling it to 256 leaves only green.
        for (int x = 250; x < 750; ++x)
            for (int y = 0; y < 500; ++y)
                wide.setPixelColor(x, y, Qt::green);
        // The fake dialog hands this path to the next file pick.
        m_f.frame->dialogs->nextFile = pngFile(QStringLiteral("wide.png"), wide);
        QCoro::waitFor(page->doUploadAvatar());
        QVERIFY(!page->uploading());
        // No snack bar means the upload reported no failure.
        QVERIFY(m_f.frame->dialogs->snackBars.isEmpty());
        const QString image = m_chat->currentUser()->image;
        const QUrl address(image);
        QVERIFY2(address.path().startsWith(QStringLiteral("/storage/avatars/")), qPrintable(image));
        // Exactly one query item, "time", so the picture address carries nothing else, such as the
        // upload key.
        QCOMPARE(QUrlQuery(address).queryItems().size(), 1);
        QVERIFY(QUrlQuery(address).hasQueryItem(QStringLiteral("time")));
        // The first logged request on the picture's path must be the PUT, so the upload went to
        // the same place the picture is read from.
        const auto put = m_f.h->server.loggedRequests(address.path());
        QVERIFY(!put.empty());
        QCOMPARE(QString::fromStdString(put.front()["method"].get<std::string>()), QStringLiteral("PUT"));

        const HttpResult stored = fetch(image);
        QCOMPARE(stored.status, 200);
        QBuffer buffer;
        buffer.setData(stored.body);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage square = reader.read();
        QCOMPARE(square.size(), QSize(256, 256));
        // The centre band only: the red outer quarters are cut away (scaling may round).
        for (const QPoint at : {QPoint(2, 2), QPoint(253, 253)}) {
            const QColor colour = square.pixelColor(at);
            QVERIFY2(colour.green() > 240 && colour.red() < 16 && colour.blue() < 16, qPrintable(colour.name()));
        }
    }

    // uploadAddresses counts POSTs asking for an upload address. A picture that cannot be read
    // never asks, and a storage failure asks once.
    void avatarFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("snackBar");
        QTest::addColumn<int>("uploadAddresses");  // addresses asked for
        QTest::newRow("cancelled") << "cancel" << false << 0;
        QTest::newRow("not a picture") << "garbage" << true << 0;
        QTest::newRow("storage fails") << "storage" << true << 1;
    }
    void avatarFailures() {
        QFETCH(QString, kind);
        QFETCH(bool, snackBar);
        QFETCH(int, uploadAddresses);
        ProfilePageState *page = openProfile();
        // Kept so that each failure can be shown to leave the chat user's picture unchanged.
        const QString before = m_chat->currentUser()->image;
        // The "cancel" row sets no next file at all.
        if (kind == QLatin1String("garbage")) {
            const QString path = m_files.filePath(QStringLiteral("fake.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a picture");
            file.close();
            m_f.frame->dialogs->nextFile = path;
        } else if (kind == QLatin1String("storage")) {
            QImage small(40, 40, QImage::Format_RGB32);
            small.fill(Qt::blue);
            m_f.frame->dialogs->nextFile = pngFile(QStringLiteral("small.png"), small);
            // The test endpoint makes the next avatar upload fail. The status of 200 confirms that
            // the server took the order.
            QCOMPARE(m_f.h->server.send("POST", QStringLiteral("/_test/accounts/fail_next_avatar_upload"), "{}").status, 200);
        }
        QCoro::waitFor(page->doUploadAvatar());
        QVERIFY(!page->uploading());
        QCOMPARE(!m_f.frame->dialogs->snackBars.isEmpty(), snackBar);
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/avatar/upload_url")), uploadAddresses);
        // No row may reach a PUT on "/api/v1/user/avatar", including the storage failure.
        QCOMPARE(m_f.h->requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/user/avatar")), 0);
        QCOMPARE(m_chat->currentUser()->image, before);
    }
};

QTEST_MAIN(ProfileTest)
#include "tst_profile.moc"
