// The timeline's kit views driven offscreen as a person would, controls found by their
// accessible names: the gallery (keys, drag, counter, spinner of a waiting page, the
// index kept in range when images go, zoom limits, decode size, Escape when full screen),
// a post's text (a link opened, a failed one reported) and the like button by keyboard.
// Pictures in the light and dark themes go to build/view-images/ to look at.

#include "accessible_view.h"
#include "url_opener.h"
#include "view_input.h"

#include <QAccessible>
#include <QDir>
#include <functional>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Korvi_UiPlugin)

class FeedKitViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_pictures;
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_root = nullptr;

    QQuickItem *gallery() const { return m_root->property("gallery").value<QQuickItem *>(); }
    QQuickItem *post() const { return m_root->property("post").value<QQuickItem *>(); }
    QQuickItem *like() const { return m_root->property("like").value<QQuickItem *>(); }
    QQuickItem *named(const QString &name) const { return view::shownItemNamed(m_view.get(), name); }
    // The number beside the heart.
    QString countText() const {
        for (QQuickItem *item : like()->findChildren<QQuickItem *>())
            if (item->inherits("QQuickLabel"))
                return item->property("text").toString();
        return QStringLiteral("(none)");
    }
    // What the gallery tells a screen reader of the page shown.
    QString shownPage() const { return view::announcedDescription(gallery()); }
    // The gallery's horizontal list of pages.
    QQuickItem *pageList() const {
        for (QQuickItem *item : gallery()->findChildren<QQuickItem *>())
            if (item->inherits("QQuickListView"))
                return item;
        return nullptr;
    }
    int index() const { return gallery()->property("currentIndex").toInt(); }
    // The counter's text: the shown Label whose text has " / ".
    QString counter() const {
        for (QQuickItem *item : gallery()->findChildren<QQuickItem *>())
            if (item->isVisible() && item->inherits("QQuickLabel") && item->property("text").toString().contains(QLatin1String(" / ")))
                return item->property("text").toString();
        return {};
    }
    // The page picture named "Image n of N", once it is laid out in view.
    QQuickItem *page(int n, int of) const { return named(QStringLiteral("Image %1 of %2").arg(n).arg(of)); }
    void setImages(const QStringList &images) { m_root->setProperty("pictures", images); }
    void wheel(QQuickItem *over, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
        QWheelEvent event(at, m_view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_view.get(), &event);
    }
    // The zoom of the page that shows picture `n` of `of`.
    qreal zoomOf(int n, int of) const {
        for (QQuickItem *p = page(n, of); p; p = p->parentItem())
            if (p->property("zoom").isValid())
                return p->property("zoom").toReal();
        return -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QColor colours[] = {QColor(0xef6c00), QColor(0x00838f), QColor(0x6a1b9a)};
        for (int i = 0; i < 3; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            image.fill(colours[i]);
            const QString path = m_dir.filePath(QStringLiteral("p%1.png").arg(i));
            QVERIFY(image.save(path));
            m_pictures << QUrl::fromLocalFile(path).toString();
        }
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_view->engine(), QUrl::fromLocalFile(QStringLiteral(FEED_KIT_HARNESS)));
        m_root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_root->setParentItem(m_view->contentItem());
        m_view->resize(420, 520);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void init() {
        setImages({});  // fresh pages: none keeps a zoom
        setImages(m_pictures);
        gallery()->setProperty("currentIndex", 0);
        gallery()->setProperty("fullScreen", false);
        QTRY_VERIFY(page(1, 3));
    }
    void cleanupTestCase() {
        delete m_root;
        m_view.reset();
    }

    void galleryKeysAndCounter() {
        QCOMPARE(counter(), QStringLiteral("1 / 3"));
        QCOMPARE(shownPage(), QStringLiteral("Image 1 of 3"));
        gallery()->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Left);  // nothing before the first
        QCOMPARE(index(), 0);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(m_view.get(), Qt::Key_Right);
        QCOMPARE(index(), 2);  // nothing after the last
        QTRY_COMPARE(counter(), QStringLiteral("3 / 3"));
        QVERIFY(view::waitUntilStill(page(3, 3)));
        QCOMPARE(shownPage(), QStringLiteral("Image 3 of 3"));
        QTest::keyClick(m_view.get(), Qt::Key_Left);
        QTRY_COMPARE(counter(), QStringLiteral("2 / 3"));
        QSignalSpy opened(gallery(), SIGNAL(activated(int)));
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toInt(), 1);
        QTest::keyClick(m_view.get(), Qt::Key_Home);
        QCOMPARE(index(), 0);
        QTest::keyClick(m_view.get(), Qt::Key_End);
        QCOMPARE(index(), 2);

        // Escape closes only a gallery shown full screen.
        QSignalSpy closing(gallery(), SIGNAL(closeRequested()));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(closing.count(), 0);
        gallery()->setProperty("fullScreen", true);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
    }

    void galleryDragTurnsAPage() {
        QVERIFY(view::waitUntilStill(page(1, 3)));
        view::dragBy(m_view.get(), gallery(), -200);
        QTRY_COMPARE(index(), 1);
        QTRY_COMPARE(counter(), QStringLiteral("2 / 3"));
        view::dragBy(m_view.get(), gallery(), 200);
        QTRY_COMPARE(index(), 0);
    }

    void galleryKeepsItsIndexInRange() {
        gallery()->setProperty("currentIndex", 2);
        QTRY_COMPARE(counter(), QStringLiteral("3 / 3"));
        setImages(m_pictures.mid(0, 1));
        QCOMPARE(index(), 0);
        QTRY_COMPARE(counter(), QStringLiteral("1 / 1"));
        setImages({});
        QCOMPARE(index(), 0);
        QCOMPARE(counter(), QString());
        QCOMPARE(shownPage(), QStringLiteral("No images"));
    }

    // A page whose address has not come yet, and one that is loading, show a spinner; a
    // loaded one none, and its picture is decoded no larger than drawn.
    void gallerySpinnerAndDecodeSize() {
        setImages({m_pictures[0], QString()});
        QTRY_VERIFY(page(1, 2));
        QQuickItem *picture = page(1, 2);
        QTRY_COMPARE(picture->property("status").toInt(), 1);  // Image.Ready
        // Spinners in the item tree (the pages are not the gallery's QObject children).
        std::function<int(QQuickItem *)> spinnersUnder = [&](QQuickItem *item) {
            int n = item->inherits("QQuickBusyIndicator") && item->property("running").toBool() ? 1 : 0;
            for (QQuickItem *child : item->childItems())
                n += spinnersUnder(child);
            return n;
        };
        auto spinning = [&] { return spinnersUnder(gallery()); };
        QTRY_COMPARE(spinning(), 1);  // only the waiting page
        const QSize decoded(int(picture->implicitWidth()), int(picture->implicitHeight()));
        const qreal ratio = m_view->devicePixelRatio();
        // Qt decodes to cover the requested box; a few pixels over it are not a full-size decode.
        const qreal slack = 1.05 * ratio;
        QVERIFY2(decoded.width() <= picture->width() * slack + 1 && decoded.height() <= picture->height() * slack + 1,
                 qPrintable(QStringLiteral("decoded at %1x%2").arg(decoded.width()).arg(decoded.height())));
        setImages(m_pictures);
        QTRY_COMPARE(spinning(), 0);
    }

    void galleryZoomLimits_data() {
        QTest::addColumn<qreal>("minimum");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("fit, Ctrl+wheel in a list") << 1.0 << false << int(Qt::ControlModifier) << true;
        QTest::newRow("80 % of fit") << 0.8 << false << int(Qt::ControlModifier) << true;
        QTest::newRow("plain wheel scrolls the list") << 1.0 << false << int(Qt::NoModifier) << false;
        QTest::newRow("plain wheel full screen") << 0.8 << true << int(Qt::NoModifier) << true;
    }
    void galleryZoomLimits() {
        QFETCH(qreal, minimum);
        QFETCH(bool, fullScreen);
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        gallery()->setProperty("minimumZoom", minimum);
        gallery()->setProperty("fullScreen", fullScreen);
        QQuickItem *picture = page(1, 3);
        QVERIFY(view::waitUntilStill(picture));
        QCOMPARE(zoomOf(1, 3), 1.0);
        for (int i = 0; i < 12; ++i)
            wheel(gallery(), -120, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(zoomOf(1, 3), zooms ? minimum : 1.0);
        QCOMPARE(index(), 0);  // a plain wheel never turns the pages
        QCOMPARE(pageList()->property("contentX").toReal(), 0.0);
        for (int i = 0; i < 12; ++i)
            wheel(gallery(), 120, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(zoomOf(1, 3), zooms ? 4.0 : 1.0);
        // A zoomed page is moved by drags; the pages do not turn under it.
        if (zooms) {
            view::dragBy(m_view.get(), gallery(), -200);
            QCOMPARE(index(), 0);
        }
        gallery()->setProperty("minimumZoom", 1.0);
    }

    void linkOpensOrReports_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("failed") << false;
    }
    void linkOpensOrReports() {
        QFETCH(bool, opens);
        platform::RecordingUrlOpener opener;
        opener.result = opens;
        platform::UrlOpener::setCurrent(&opener);
        QSignalSpy failures(post(), SIGNAL(launchFailed(QString)));
        QCOMPARE(view::announcedName(post()), post()->property("source").toString());
        QPoint onLink(-1, -1);
        for (int y = 2; y < post()->height() && onLink.x() < 0; y += 4)
            for (int x = 0; x < post()->width() && onLink.x() < 0; x += 4) {
                QString link;
                QMetaObject::invokeMethod(post(), "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (!link.isEmpty())
                    onLink = QPoint(x, y);
            }
        QVERIFY2(onLink.x() >= 0, "no link drawn");
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, post()->mapToScene(onLink).toPoint());
        platform::UrlOpener::setCurrent(nullptr);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://velmora.example/meetup"))});
        QCOMPARE(failures.count(), opens ? 0 : 1);
        if (!opens)
            QCOMPARE(failures.first().first().toString(), QStringLiteral("Could not launch https://velmora.example/meetup"));
    }

    void likeByKeyboard() {
        QQuickItem *heart = named(QStringLiteral("Like"));
        QVERIFY(heart);
        heart->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QCOMPARE(like()->property("count").toInt(), 1);
        QCOMPARE(view::announcedName(heart), QStringLiteral("Unlike"));
        QCOMPARE(countText(), QStringLiteral("1"));
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(like()->property("count").toInt(), 0);
        QCOMPARE(view::announcedName(heart), QStringLiteral("Like"));
        QCOMPARE(countText(), QString());  // no number at 0
        // Busy: the heart takes no taps.
        like()->setProperty("busy", true);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        view::clickOn(m_view.get(), heart);
        QCOMPARE(like()->property("count").toInt(), 0);
        like()->setProperty("busy", false);
    }

    void pictures() {
        like()->setProperty("liked", true);
        like()->setProperty("count", 12);
        QVERIFY(view::waitUntilStill(page(1, 3)));
        QTRY_COMPARE(page(1, 3)->property("status").toInt(), 1);
        QDir().mkpath(QStringLiteral(KORVI_VIEW_IMAGES));
        for (bool dark : {false, true}) {
            m_root->setProperty("dark", dark);
            QTRY_VERIFY(!m_view->grabWindow().isNull());
            const QString path = QStringLiteral(KORVI_VIEW_IMAGES "/feed-kit-%1.png").arg(dark ? "dark" : "light");
            QVERIFY(m_view->grabWindow().save(path));
        }
        m_root->setProperty("dark", false);
    }
};

QTEST_MAIN(FeedKitViewTest)
#include "tst_feed_kit_view.moc"
