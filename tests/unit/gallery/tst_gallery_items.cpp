// The galleries' items without a service: which messages and attachments count for the
// reader, and how a new page reaches the views (rows added at the end, the list kept).

#include "gallery_items_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a search result whose message has one image attachment per name, titled with that name.
// The author's id and display name are both set to author, so reader checks and accessible names
// read the same string.
chatkit::SearchResult result(const QString &id, const QString &author, const QStringList &images,
                             const QString &type = QStringLiteral("regular"), bool shadowed = false) {
    chatkit::SearchResult r;
    r.message.id = id;
    r.message.type = type;
    r.message.shadowed = shadowed;
    auto user = std::make_shared<chatkit::User>();
    user->id = author;
    user->name = author;
    r.message.user = user;
    for (const QString &name : images) {
        chatkit::Attachment a;
        a.type = QStringLiteral("image");
        a.title = name;
        a.imageUrl = QStringLiteral("https://cdn.example.com/") + name;
        r.message.attachments << a;
    }
    return r;
}

// Reduces items to their attachment titles, so a comparison shows both which attachments were kept
// and in what order.
QStringList titlesOf(const QList<GalleryItem> &items) {
    QStringList out;
    for (const GalleryItem &item : items)
        out << item.attachment.title;
    return out;
}

}  // namespace

class GalleryItemsTest : public QObject {
    Q_OBJECT
private slots:
    // The shadowed and the deleted message reach only their author ("alice") and a reader allowed
    // to delete any message. Any other member, and a reader with an empty id, sees only the plain
    // image.
    void readersSeeWhatTheChannelPageShows_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("mayDeleteAny");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("another member") << "bob" << false << QStringList{"plain.png"};
        QTest::newRow("the author of both") << "alice" << false << QStringList{"plain.png", "shadowed.png", "deleted.png"};
        QTest::newRow("a moderator") << "carol" << true << QStringList{"plain.png", "shadowed.png", "deleted.png"};
        QTest::newRow("nobody signed in") << "" << false << QStringList{"plain.png"};
    }
    void readersSeeWhatTheChannelPageShows() {
        QFETCH(QString, reader);
        QFETCH(bool, mayDeleteAny);
        QFETCH(QStringList, shown);
        const QList<chatkit::SearchResult> results{
            result("1", "dave", {"plain.png"}),
            result("2", "alice", {"shadowed.png"}, "regular", true),
            result("3", "alice", {"deleted.png"}, "deleted"),
        };
        // The third argument describes the reader: their id and whether they may delete any
        // message.
        QCOMPARE(titlesOf(galleryItems(GalleryKind::Media, results, {reader, mayDeleteAny})), shown);
    }

    void accessibleNames() {
        // The message is built a second time without images, because only its author is needed for
        // the name.
        GalleryItem photo{result("1", "Alice", {"a.png"}).message.attachments.first(), result("1", "Alice", {}).message};
        QCOMPARE(GalleryItemsModel::accessibleNameOf(photo), QStringLiteral("Photo by Alice"));
        photo.attachment.type = QStringLiteral("video");
        QCOMPARE(GalleryItemsModel::accessibleNameOf(photo), QStringLiteral("Video by Alice"));
        photo.attachment.type = QStringLiteral("file");
        photo.attachment.title.clear();
        // With no title, a file is named by the last segment of assetUrl with the query dropped,
        // so ".../x/report.pdf?sig=1" gives "report.pdf".
        photo.attachment.assetUrl = QStringLiteral("https://cdn.example.com/x/report.pdf?sig=1");
        QCOMPARE(GalleryItemsModel::accessibleNameOf(photo), QStringLiteral("report.pdf"));
    }

    // When the new list begins with the whole old list, only the tail is inserted. A new first
    // item, or a shorter list, rebuilds the model with a reset instead.
    void newPagesAddRows_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("inserted");  // rows added at the end; -1: the list is rebuilt
        QTest::newRow("next page") << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d"} << 2;
        QTest::newRow("first page") << QStringList{} << QStringList{"a"} << 1;
        QTest::newRow("nothing new") << QStringList{"a", "b"} << QStringList{"a", "b"} << 0;
        QTest::newRow("newest changed") << QStringList{"a", "b"} << QStringList{"z", "a", "b"} << -1;
        QTest::newRow("fewer") << QStringList{"a", "b"} << QStringList{"a"} << -1;
    }
    void newPagesAddRows() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, inserted);
        const auto items = [](const QStringList &names) {
            QList<chatkit::SearchResult> results;
            for (const QString &name : names)
                results << result(name, "alice", {name + ".png"});
            // An empty reader is enough here, since all messages are plain.
            return galleryItems(GalleryKind::Media, results, {});
        };
        GalleryItemsModel model;
        model.setItems(items(before));
        // The spies start after the first setItems, so only the second call's signals are counted.
        QSignalSpy added(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setItems(items(after));
        QCOMPARE(model.count(), after.size());
        if (inserted < 0) {
            QCOMPARE(reset.count(), 1);
            QCOMPARE(added.count(), 0);
        } else {
            QCOMPARE(reset.count(), 0);
            // All new rows arrive in one rowsInserted signal, and none is sent when nothing is
            // new.
            QCOMPARE(added.count(), inserted > 0 ? 1 : 0);
            if (inserted > 0) {
                // rowsInserted carries (parent, first, last); for "next page" first is 2 and last
                // is 3.
                QCOMPARE(added.first().at(1).toInt(), before.size());
                QCOMPARE(added.first().at(2).toInt(), after.size() - 1);
            }
        }
    }
};

QTEST_MAIN(GalleryItemsTest)
#include "tst_gallery_items.moc"
