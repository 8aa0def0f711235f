// The tray icon's unread badge: how the count is drawn on the icon, and the count the
// launcher hears over the session bus.

#include "tray_icon.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

class LauncherListener : public QObject {
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void update(const QString &app, const QVariantMap &properties) { updates.append({app, properties}); }
};

class TrayIconTest : public QObject {
    Q_OBJECT

    static QImage plainIcon() {
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::darkBlue);
        return icon;
    }
    // Pixels of the badge's red along the top row.
    static int redInTopRow(const QImage &image) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, image.height() / 4);
            n += c.red() > 180 && c.blue() < 120;
        }
        return n;
    }

private slots:
    void badgeDrawnInTheCorner_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("badge");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("negative") << -3 << false;
        QTest::newRow("one") << 1 << true;
        QTest::newRow("over a hundred") << 150 << true;
    }
    void badgeDrawnInTheCorner() {
        QFETCH(int, count);
        QFETCH(bool, badge);
        const QImage base = plainIcon();
        const QImage out = platform::TrayIcon::withBadge(base, count);
        QCOMPARE(out.size(), base.size());
        QCOMPARE(redInTopRow(out) > 0, badge);
        // The bottom-left of the icon stays as it was.
        QCOMPARE(out.pixelColor(4, 60), base.pixelColor(4, 60));
        if (badge)
            QVERIFY(out.pixelColor(60, 16).red() > 180 || out.pixelColor(60, 16) == Qt::white);
    }

    void longerCountsMakeAWiderBadge() {
        const QImage base = plainIcon();
        QVERIFY(redInTopRow(platform::TrayIcon::withBadge(base, 150)) >
                redInTopRow(platform::TrayIcon::withBadge(base, 5)));
    }

    void countReachesTheLauncher() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus");
        LauncherListener listener;
        // Only this process's updates: other programs on the same bus (tests running beside
        // this one) announce counts of their own.
        QVERIFY(bus.connect(bus.baseService(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap))));
        {
            platform::TrayIcon tray(QIcon(QPixmap::fromImage(plainIcon())), QStringLiteral("Korvi"),
                                    QStringLiteral("korvi"));
            QSignalSpy changed(&tray, &platform::TrayIcon::unreadCountChanged);
            tray.setUnreadCount(3);
            tray.setUnreadCount(3);  // unchanged: nothing to say
            tray.setUnreadCount(-1);
            QCOMPARE(changed.size(), 2);
            QCOMPARE(tray.unreadCount(), 0);
            tray.setUnreadCount(7);
            QTRY_COMPARE(listener.updates.size(), 3);
        }
        // The program going takes its count off the launcher.
        QTRY_COMPARE(listener.updates.size(), 4);
        const QList<qint64> counts{3, 0, 7, 0};
        for (int i = 0; i < counts.size(); ++i) {
            QCOMPARE(listener.updates[i].first, QStringLiteral("application://korvi.desktop"));
            QCOMPARE(listener.updates[i].second.value("count").toLongLong(), counts[i]);
            QCOMPARE(listener.updates[i].second.value("count-visible").toBool(), counts[i] > 0);
        }
    }
};

QTEST_MAIN(TrayIconTest)
#include "tst_tray_icon.moc"
