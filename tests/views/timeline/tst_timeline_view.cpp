// The Explore tab as drawn, on demo data, for a member and for staff: cards with 0, 1
// and 3 pictures, the gallery turned to "3 / 3" with the keyboard, a like by keyboard,
// the failure and Reload, the staff's post button, editor with pictures and post menu.
// Controls are found by accessible name; pictures in both themes go to build/view-images/.

#include "accessible_view.h"
#include "view_checks.h"
#include "view_input.h"
#include "view_program.h"

#include "activity_card_state.h"
#include "dialogs/dialogs.h"
#include "home_page_state.h"
#include "navigator.h"
#include "program.h"
#include "scope.h"

#include <feed_client.h>
#include <wait_for.h>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using view::announcedName;
using view::clickOn;
using view::typeText;

class TimelineViewTest : public QObject {
    Q_OBJECT
    ViewProgram m_view;
    // Holds the PNG files given to the editor's file dialog; they stay on disk for as long as the
    // test object lives.
    QTemporaryDir m_files;

    QQuickWindow *window() const { return m_view.window(); }
    // Finds only items on show, by their whole accessible name unless a different `match` is asked
    // for, so hidden or closed parts never count as found.
    QQuickItem *byName(const QString &name, view::NameMatch match = view::NameMatch::Whole) const {
        return view::shownItemNamed(window(), name, match);
    }
    QQuickItem *focused() const { return window()->activeFocusItem(); }
    void grab(const QString &name) { QVERIFY(m_view.savePicturesInBothThemes(name)); }
    Dialogs *dialogs() const {
        HomePageState *home = m_view.homePage();
        return home && home->scope() ? home->scope()->dialogs() : nullptr;
    }
    // Presses Tab until the focused item's announced name equals `name`, and gives up after 60
    // presses. Each stop is recorded, so a failure shows the path it took.
    void tabTo(const QString &name) {
        QStringList passed;
        for (int presses = 0;; ++presses) {
            const QString now = focused() ? announcedName(focused()) : QString();
            if (now == name)
                return;
            passed << (focused() ? now + "<" + QString::fromLatin1(focused()->metaObject()->className()) + ">" : QStringLiteral("<none>"));
            QVERIFY2(presses < 60, qPrintable(QStringLiteral("no focus reached ") + name + " past " + passed.join(" / ")));
            QTest::keyClick(window(), Qt::Key_Tab);
        }
    }
    // The "n / N" a gallery draws over its pictures, empty when none is shown.
    static QString counterOf(QQuickItem *gallery) {
        // Looks only at the gallery's direct children. It takes the first visible label whose text
        // holds " / " (for example "3 / 3") and gives an empty string when there is no such label.
        for (QQuickItem *item : gallery->childItems())
            if (item->isVisible() && item->inherits("QQuickLabel") && item->property("text").toString().contains(QLatin1String(" / ")))
                return item->property("text").toString();
        return {};
    }
    // The card whose text is `text`.
    ActivityCardState *cardWithText(const QString &text) const {
        // Climbs from the shown label through its parents to the first item whose "card" property
        // holds an ActivityCardState. The result is nullptr when the text is not shown or no
        // parent carries a card.
        QQuickItem *label = byName(text);
        for (QQuickItem *item = label; item; item = item->parentItem())
            if (auto *card = qvariant_cast<ActivityCardState *>(item->property("card")))
                return card;
        return nullptr;
    }
    // Starts the program as `username` and opens the Explore tab. It returns once the seeded
    // "three pictures" card is on show, so the feed has loaded.
    void openExplore(const QString &username) {
        view::failOnQmlFaults();
        QString error;
        QVERIFY2(m_view.startProgramSignedIn(username, &error), qPrintable(error));
        window()->resize(520, 900);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY_WITH_TIMEOUT(m_view.homePage(), 20000);
        QQuickItem *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = byName(QStringLiteral("Explore"))), 20000);
        clickOn(window(), tab);
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("three pictures")), 20000);
    }

    // A post of admin's with `pictures` stored pictures, written before the program starts.
    void seedPost(const QString &text, int pictures) {
        // Signs in as admin on the server. The record's "userId" and "fT" set up the feed client's
        // user before anything is uploaded or posted.
        const auto record = m_view.server.login(QStringLiteral("admin"));
        feedkit::FeedClient client(m_view.server.apiKey(), QUrl(m_view.server.baseUrl() + QStringLiteral("/api/")));
        feedkit::FeedUser user;
        user.id = QString::number(record["userId"].get<qint64>());
        feedkit::waitFor(client.setUser(user, QString::fromStdString(record["fT"].get<std::string>())));
        nlohmann::ordered_json attachments = nlohmann::ordered_json::array();
        for (int i = 0; i < pictures; ++i) {
            QImage image(640, 420, QImage::Format_RGB32);
            // The hue steps by 60 per picture (0, 60 and 120 for three pictures), so each picture
            // is a different colour.
            image.fill(QColor::fromHsv(60 * i, 180, 220));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // Each picture is uploaded as v0.png, v1.png and so on, and the call waits for the
            // stored URL to come back.
            const QString url = feedkit::waitFor(client.images().uploadData(png, QStringLiteral("v%1.png").arg(i), QStringLiteral("image/png")));
            // The URL is percent-encoded. !~*'() stay as they are, and so do the characters QUrl
            // leaves unescaped by default.
            attachments.push_back({{"url", QString::fromLatin1(QUrl::toPercentEncoding(url, "!~*'()")).toStdString()}, {"type", "image"}});
        }
        feedkit::NewActivity activity;
        activity.verb = QStringLiteral("post");
        activity.object = QStringLiteral("1");
        // The foreign id is built from the text, so the three seeded posts each get a different
        // one.
        activity.foreignId = QStringLiteral("user:admin:") + text;
        activity.time = QDateTime::currentDateTimeUtc();
        // For a post with no pictures, "attachments" is still present as an empty array.
        activity.extraData = {{"tweet", text.toStdString()}, {"attachments", attachments}};
        feedkit::waitFor(client.flatFeed(QStringLiteral("timeline"), user.id).addActivity(activity));
    }

private slots:
    // The server starts once for the whole test, and the posts are written before any program
    // starts. Each slot then starts its own program against that same data.
    void initTestCase() {
        QString error;
        QVERIFY2(m_view.startServer(&error), qPrintable(error));
        seedPost(QStringLiteral("no pictures"), 0);
        seedPost(QStringLiteral("one picture"), 1);
        seedPost(QStringLiteral("three pictures"), 3);
    }

    void memberReadsLikesAndTurnsPages() {
        openExplore(QStringLiteral("alice"));
        QVERIFY(byName(QStringLiteral("one picture")));
        QVERIFY(byName(QStringLiteral("no pictures")));
        QVERIFY(!byName(QStringLiteral("New post")));  // members do not post
        QVERIFY(!byName(QStringLiteral("Post menu")));
        ActivityCardState *three = cardWithText(QStringLiteral("three pictures"));
        QVERIFY(three);
        // The picture list is only counted once the card reports its images ready.
        QTRY_VERIFY_WITH_TIMEOUT(three->imagesReady(), 10000);
        QCOMPARE(three->imageList().size(), 3);
        QTRY_VERIFY(byName(QStringLiteral("Image 1 of 3")));
        grab(QStringLiteral("timeline-member"));

        // Keyboard only: to the newest card, Space likes it, then to its pictures.
        tabTo(three->writerName() + QStringLiteral(": three pictures"));
        // Because the state before is recorded, the check works whether or not the card starts out
        // liked, since Space toggles it.
        const bool likedBefore = three->liked();
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(three->liked(), !likedBefore);
        tabTo(QStringLiteral("Images"));
        QCOMPARE(view::announcedDescription(focused()), QStringLiteral("Image 1 of 3"));
        QTest::keyClick(window(), Qt::Key_Right);
        QTest::keyClick(window(), Qt::Key_Right);
        QTRY_COMPARE(view::announcedDescription(focused()), QStringLiteral("Image 3 of 3"));
        // A third Right press on the last page leaves the gallery on page 3.
        QTest::keyClick(window(), Qt::Key_Right);  // the last page stays
        QCOMPARE(view::announcedDescription(focused()), QStringLiteral("Image 3 of 3"));
        // The focused item here is the gallery itself, so its direct children hold the counter
        // label.
        QVERIFY(counterOf(focused()) == QStringLiteral("3 / 3"));
        grab(QStringLiteral("timeline-gallery-3-of-3"));

        QVERIFY2(view::unnamedControls(window()).isEmpty(), qPrintable(view::unnamedControls(window()).join(", ")));

        // A failed load shows its message and Reload; Reload brings the list back.
        QVERIFY(m_view.server.failChatCalls(QStringLiteral("/users"), 1, 503));
        QTest::keyClick(window(), Qt::Key_F5);
        QQuickItem *reload = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reload = byName(QStringLiteral("Reload"))), 10000);
        QVERIFY(!byName(QStringLiteral("three pictures")));
        grab(QStringLiteral("timeline-error"));
        clickOn(window(), reload);
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("three pictures")), 10000);
        // The program is stopped so that the next slot can start its own, signed in as someone
        // else.
        m_view.stopProgram();
    }

    void staffPostsWithPicturesAndMenu() {
        openExplore(QStringLiteral("admin"));
        QTRY_VERIFY(byName(QStringLiteral("New post")));
        QTRY_VERIFY(byName(QStringLiteral("Post menu")));

        // Ctrl+N opens the editor with the text field focused.
        QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
        // The editor opens with its text field focused, and that field is announced by its
        // placeholder question.
        QTRY_VERIFY_WITH_TIMEOUT(focused() && announcedName(focused()) == QStringLiteral("What's going on?"), 5000);
        typeText(window(), QStringLiteral("keyboard post"));
        // Pictures come through the file dialog, answered here with two files.
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(i ? Qt::darkGreen : Qt::darkBlue);
            files << m_files.filePath(QStringLiteral("pick%1.png").arg(i));
            QVERIFY(image.save(files.last()));
        }
        // The spy is set up before Space is pressed. The count check covers a signal that has
        // already come in, and wait covers one that is still on its way.
        QSignalSpy asked(dialogs(), &Dialogs::filesRequested);
        tabTo(QStringLiteral("Add images"));
        QTest::keyClick(window(), Qt::Key_Space);
        QVERIFY(asked.count() == 1 || asked.wait(5000));
        // Argument 2 holds the dialog's title, and the integer in argument 0 is passed back to
        // answerFiles along with the two chosen files.
        QCOMPARE(asked.first().at(2).toString(), QStringLiteral("Select Image"));
        QList<QUrl> chosen;
        for (const QString &file : files)
            chosen << QUrl::fromLocalFile(file);
        dialogs()->answerFiles(asked.first().at(0).toInt(), chosen);
        QQuickItem *cancel = nullptr;
        // Once the answer is given, the drawn dialog is still on show. It is closed with its own
        // Cancel, and the two pictures then appear in the editor as "Image 1 of 2".
        QTRY_VERIFY((cancel = byName(QStringLiteral("Cancel"))));  // the file dialog itself
        clickOn(window(), cancel);
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("Remove image")), 10000);
        QTRY_VERIFY(byName(QStringLiteral("Image 1 of 2")));
        grab(QStringLiteral("timeline-editor"));

        // Ctrl+Return posts. The wait ends when the new card's text shows and the editor's "Remove
        // image" has gone.
        QTest::keyClick(window(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(byName(QStringLiteral("keyboard post")) && !byName(QStringLiteral("Remove image")), 10000);
        ActivityCardState *posted = cardWithText(QStringLiteral("keyboard post"));
        // The new post is admin's own, so the card allows deleting, and both uploaded pictures
        // come back on it.
        QVERIFY(posted && posted->canDelete());
        QTRY_VERIFY_WITH_TIMEOUT(posted->imagesReady(), 10000);
        QCOMPARE(posted->imageList().size(), 2);

        // The menu key opens the card's menu.
        tabTo(posted->writerName() + QStringLiteral(": keyboard post"));
        // The Menu key is pressed while the card has the focus, and it opens that card's
        // Edit/Delete menu. Escape then closes the menu again.
        QTest::keyClick(window(), Qt::Key_Menu);
        QTRY_VERIFY(byName(QStringLiteral("Edit")) && byName(QStringLiteral("Delete")));
        grab(QStringLiteral("timeline-menu"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!byName(QStringLiteral("Delete")));
        m_view.stopProgram();
    }
};

QTEST_MAIN(TimelineViewTest)
#include "tst_timeline_view.moc"
