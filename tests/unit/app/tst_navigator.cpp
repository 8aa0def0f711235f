/*
 * Tests the Navigator, a stack of PageRoute objects built by a route factory, and the AppRoutes
 * name table. An observer records each push, pop, replace and remove as a string, so the tests can
 * check both the order of the calls and the route pairs each call reports. The tests cover named
 * pushes, pages pushed without a name, results returned through pop to a suspended coroutine, and
 * the exact-match rules of the real route table. Most tests use anyRoute as the factory so that
 * they can build any stack they like.
 */
#include "app_routes.h"
#include "navigator.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {

// Knows any name that starts with "/" and is lower case, so the tests choose the stack freely.
std::unique_ptr<PageRoute> anyRoute(const RouteSettings &settings) {
    // A name without a leading "/" or with any upper-case letter gives no route. So "nope" and
    // "/Upper" are both unknown, which lets unknownNameChangesNothing test the not-found path.
    if (!settings.name.startsWith(QLatin1Char('/')) || settings.name != settings.name.toLower())
        return nullptr;
    return std::make_unique<PageRoute>(settings, QUrl(QStringLiteral("qrc:/page.qml")));
}

struct RecordingObserver : NavigatorObserver {
    QStringList events;
    // A null route prints as "-", so the first push reads "push /a over -". A route with an empty
    // name prints as nothing, which leaves two spaces in "push  over /a".
    static QString n(PageRoute *r) { return r ? r->name() : QStringLiteral("-"); }
    void didPush(PageRoute *route, PageRoute *previous) override { events << "push " + n(route) + " over " + n(previous); }
    void didPop(PageRoute *route, PageRoute *previous) override { events << "pop " + n(route) + " to " + n(previous); }
    // The expected "replace /c by /d" shows that the navigator passes the new route first and the
    // old route second.
    void didReplace(PageRoute *a, PageRoute *b) override { events << "replace " + n(b) + " by " + n(a); }
    void didRemove(PageRoute *route, PageRoute *previous) override { events << "remove " + n(route) + " above " + n(previous); }
};

}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private slots:
    void operationsAndObservers() {
        Navigator nav(&anyRoute);
        RecordingObserver observer;
        nav.addObserver(&observer);
        nav.pushNamed(QStringLiteral("/a"));
        nav.pushNamed(QStringLiteral("/b"), 7);
        nav.pushNamed(QStringLiteral("/c"));
        QCOMPARE(nav.routeNames(), QStringList({"/a", "/b", "/c"}));
        QCOMPARE(nav.routeAt(1)->arguments(), QVariant(7));

        QVERIFY(nav.replaceNamed(QStringLiteral("/d")));
        QCOMPARE(nav.routeNames(), QStringList({"/a", "/b", "/d"}));
        QVERIFY(nav.pop());
        QCOMPARE(nav.routeNames(), QStringList({"/a", "/b"}));

        nav.pushNamed(QStringLiteral("/e"));
        nav.pushNamed(QStringLiteral("/f"));
        // popUntil pops one route at a time and reports each one. Going from /f down to /b gives
        // "pop /f to /e" and then "pop /e to /b".
        nav.popUntil(QStringLiteral("/b"));
        QCOMPARE(nav.routeNames(), QStringList({"/a", "/b"}));

        nav.pushNamed(QStringLiteral("/g"));
        // The new route is pushed and reported first. After that, the routes below it are removed
        // from the top down until /a, giving "remove /g above /b" and then "remove /b above /a".
        nav.pushNamedAndRemoveUntil(QStringLiteral("/h"), {}, QStringLiteral("/a"));
        QCOMPARE(nav.routeNames(), QStringList({"/a", "/h"}));
        // With no name to stop at, every route below the new one is removed, down to the bottom
        // one, which reports "-" as its previous route.
        nav.pushNamedAndRemoveUntil(QStringLiteral("/home"));
        QCOMPARE(nav.routeNames(), QStringList({"/home"}));

        QCOMPARE(observer.events, QStringList({
            "push /a over -", "push /b over /a", "push /c over /b",
            "replace /c by /d", "pop /d to /b",
            "push /e over /b", "push /f over /e", "pop /f to /e", "pop /e to /b",
            "push /g over /b", "push /h over /g", "remove /g above /b", "remove /b above /a",
            "push /home over /h", "remove /h above /a", "remove /a above -"}));

        nav.removeObserver(&observer);
        nav.pushNamed(QStringLiteral("/x"));
        QCOMPARE(observer.events.size(), 16);
    }

    void lastRouteIsNotPoppedAndPopUntilStopsAtTheBottom() {
        Navigator nav(&anyRoute);
        // pop on an empty stack returns false and does nothing.
        QVERIFY(!nav.pop());
        nav.pushNamed(QStringLiteral("/a"));
        // A single route is never popped: canPop and pop both refuse it.
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.pop());
        nav.pushNamed(QStringLiteral("/b"));
        // popUntil with a name not on the stack pops down to the bottom route and keeps it.
        nav.popUntil(QStringLiteral("/missing"));
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));
    }

    void pageOutsideTheTableIsPushedAsGiven() {
        Navigator nav(&anyRoute);
        RecordingObserver observer;
        nav.addObserver(&observer);
        nav.pushNamed(QStringLiteral("/a"));
        // The spy is created after /a is pushed, so it counts only the Gallery push.
        QSignalSpy pushed(&nav, &Navigator::pushed);
        // A name the table does not know: the page is pushed all the same, as given.
        PageRoute *route = nav.pushPage(QStringLiteral("Gallery"), QUrl(QStringLiteral("qrc:/gallery.qml")), 3,
                                        {{QStringLiteral("start"), 9}});
        QVERIFY(route);
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(nav.current(), route);
        QCOMPARE(route->navigator(), &nav);
        QCOMPARE(route->page(), QUrl(QStringLiteral("qrc:/gallery.qml")));
        QCOMPARE(route->arguments(), QVariant(3));
        QCOMPARE(route->properties().value(QStringLiteral("start")), QVariant(9));
        QVERIFY(nav.pop());
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));
        // The observer reports the name "Gallery" even though anyRoute would reject it, because
        // pushPage never asks the factory.
        QCOMPARE(observer.events, QStringList({"push /a over -", "push Gallery over /a", "pop Gallery to /a"}));
    }

    void unknownNameChangesNothing() {
        Navigator nav(&anyRoute);
        nav.pushNamed(QStringLiteral("/a"));
        QSignalSpy notFound(&nav, &Navigator::routeNotFound);
        QVERIFY(!nav.pushNamed(QStringLiteral("/Upper")));
        QVERIFY(!nav.replaceNamed(QStringLiteral("nope")));
        QVERIFY(!nav.pushNamedAndRemoveUntil(QStringLiteral("nope")));
        QCOMPARE(notFound.count(), 3);
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));
    }

    // A page the table does not name (a screen opened from within another) is pushed and
    // popped like any route, and belongs to the navigator that shows it.
    void pageOutsideTheTableTakesPartInTheStack() {
        Navigator nav(&anyRoute);
        RecordingObserver observer;
        nav.addObserver(&observer);
        nav.pushNamed(QStringLiteral("/a"));
        QSignalSpy pushed(&nav, &Navigator::pushed);
        // push takes ownership of the route. The settings carry an empty name and the argument 3.
        PageRoute *page = nav.push(std::make_unique<PageRoute>(RouteSettings{QString(), 3}, QUrl(QStringLiteral("qrc:/inner.qml"))));
        QVERIFY(page);
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(nav.current(), page);
        QCOMPARE(page->navigator(), &nav);
        QCOMPARE(page->arguments(), QVariant(3));
        QVERIFY(nav.canPop());
        QVERIFY(nav.pop());
        QCOMPARE(nav.routeNames(), QStringList({"/a"}));
        QCOMPARE(observer.events, QStringList({"push /a over -", "push  over /a", "pop  to /a"}));
        // Pushing null gives back null.
        QVERIFY(!nav.push(nullptr));
        nav.removeObserver(&observer);
    }

    void pushForResultGetsWhatPopGives() {
        Navigator nav(&anyRoute);
        nav.pushNamed(QStringLiteral("/a"));
        QVariant result;
        bool done = false;
        // The lambda must outlive its suspended coroutine.
        auto wait = [&]() -> QCoro::Task<> {
            result = co_await nav.pushNamedForResult(QStringLiteral("/picker"));
            done = true;
        };
        // Calling wait() runs the coroutine until it suspends on the pushed /picker route, so done
        // is still false here.
        auto task = wait();
        QVERIFY(!done);
        QCOMPARE(nav.current()->name(), QStringLiteral("/picker"));
        // The value given to pop becomes the result of the co_await. QTRY_VERIFY runs the event
        // loop until done turns true, so the test passes whether the coroutine resumes at once or
        // later.
        nav.pop(QStringLiteral("chosen"));
        QTRY_VERIFY(done);
        QCOMPARE(result, QVariant(QStringLiteral("chosen")));
    }

    // Among these rows, only the exact name "/login_page" is in the table. A change of case, a
    // trailing slash or an empty name all miss.
    void routeTableMatchesExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("login") << "/login_page" << true;
        QTest::newRow("case differs") << "/Login_page" << false;
        QTest::newRow("trailing slash") << "/login_page/" << false;
        QTest::newRow("unknown") << "/nowhere" << false;
        QTest::newRow("empty") << "" << false;
    }
    void routeTableMatchesExactly() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(AppRoutes::generateRoute({name, {}}) != nullptr, found);
    }

    void loginRouteDropsItsArguments() {
        // The route is built even though its argument 42 is not kept: arguments() comes back as an
        // invalid QVariant.
        auto route = AppRoutes::generateRoute({QStringLiteral("/login_page"), 42});
        QVERIFY(route);
        QCOMPARE(route->name(), QStringLiteral("/login_page"));
        QVERIFY(!route->arguments().isValid());
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough because no window is shown.
QTEST_GUILESS_MAIN(NavigatorTest)
#include "tst_navigator.moc"
