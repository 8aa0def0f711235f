// Files into the composer through the one file-to-attachment function: types and MIME
// types from names, the size limit to the byte, the count limit, refusals naming each
// file; pasted images saved as PNG in the temporary folder "korvi".

#include "chatkit/controllers/attachment_from_file.h"
#include "chatkit/controllers/message_input_controller.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace chatkit;

class ComposerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // resize makes a sparse file, so a file past the 100 MB limit costs no real writes. qFatal
    // ends the whole run if the file cannot be made.
    QString file(const QString &name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))  // sparse: no bytes written
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

private slots:
    // The type and MIME type come from the file name. An unknown name gives "file" with no MIME
    // type. kMaxAttachmentBytes itself is accepted, one byte more is refused, and the refusal text
    // starts with the file's name.
    void fromFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("photo") << "a.png" << qint64(10) << "image" << "image/png" << "";
        QTest::newRow("video") << "clip.mp4" << qint64(10) << "video" << "video/mp4" << "";
        QTest::newRow("text") << "notes.txt" << qint64(10) << "file" << "text/plain" << "";
        QTest::newRow("unknown kind") << "blob" << qint64(10) << "file" << "" << "";
        QTest::newRow("at the limit") << "limit.bin" << kMaxAttachmentBytes << "file" << "" << "";
        QTest::newRow("one byte over") << "big.bin" << kMaxAttachmentBytes + 1 << "" << ""
                                       << "big.bin: The file is too large to upload. The file size limit is 100 MB.";
    }
    void fromFile() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, type);
        QFETCH(QString, mime);
        QFETCH(QString, refusal);
        // Here the file is passed as a file URL string; unusablePathsAreRefused passes plain
        // paths.
        const FileAttachment made = attachmentFromFile(QUrl::fromLocalFile(file(name, size)).toString());
        QCOMPARE(made.refusal, refusal);
        QCOMPARE(made.attachment.has_value(), refusal.isEmpty());
        if (!made.attachment)
            return;
        QCOMPARE(made.attachment->type, type);
        QCOMPARE(made.attachment->extraData.text("mime_type").value_or(QString()), mime);
        // file_size in the extra data and the file's size both equal the length on disk, though no
        // bytes are read yet.
        QCOMPARE(made.attachment->extraData.integer("file_size"), std::optional<qint64>(size));
        QCOMPARE(made.attachment->file->size, size);
        QVERIFY(made.attachment->file->bytes.isEmpty());  // read when uploaded, not now
        QCOMPARE(made.attachment->uploadState, Attachment::UploadState::Preparing);
    }

    void unusablePathsAreRefused() {
        // A missing file and a folder are both refused with the name as prefix, and an empty path
        // yields no attachment.
        QVERIFY(attachmentFromFile(dir.filePath(QStringLiteral("missing.txt"))).refusal.startsWith(QLatin1String("missing.txt: ")));
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QVERIFY(attachmentFromFile(dir.filePath(QStringLiteral("folder"))).refusal.startsWith(QLatin1String("folder: ")));
        QVERIFY(!attachmentFromFile(QString()).attachment);
    }

    // Eleven files dropped at once: ten are taken, the eleventh refused by name; a
    // too-large one among them is refused on its own.
    void countAndSizeLimits() {
        // There are twelve paths, with the too-large file at index 4. Refusals follow path order:
        // huge.iso for size, then f10.txt as the eleventh acceptable file. attachmentsRefused
        // fires once for the whole call, and after one removal f10.txt fits.
        MessageInputController composer;
        QStringList paths;
        for (int i = 0; i < 11; ++i)
            paths << file(QStringLiteral("f%1.txt").arg(i), 3);
        paths.insert(4, file(QStringLiteral("huge.iso"), kMaxAttachmentBytes + 1));
        QSignalSpy refused(&composer, &MessageInputController::attachmentsRefused);
        const QStringList refusals = composer.addFiles(paths);
        QCOMPARE(composer.attachments().size(), 10);
        QCOMPARE(refusals.size(), 2);
        QVERIFY(refusals[0].startsWith(QLatin1String("huge.iso: The file is too large")));
        QCOMPARE(refusals[1], QStringLiteral("f10.txt: You can attach at most 10 files."));
        QCOMPARE(refused.count(), 1);
        QVERIFY(composer.canSend());
        composer.removeAttachment(composer.attachments().first().id);
        QVERIFY(composer.addFiles({paths.last()}).isEmpty());
    }

    // The pasted image is saved as a PNG under the temporary folder's "korvi" directory at its own
    // 8x6 size; the test deletes the file afterwards.
    void pastedImageBecomesAPng() {
        MessageInputController composer;
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(composer.addPastedImage(image).isEmpty());
        QCOMPARE(composer.attachments().size(), 1);
        const Attachment &a = composer.attachments().first();
        QCOMPARE(a.type, QStringLiteral("image"));
        QCOMPARE(a.extraData.text("mime_type").value_or(QString()), QStringLiteral("image/png"));
        QCOMPARE(QFileInfo(a.file->path).absolutePath(), QDir(QDir::tempPath() + QStringLiteral("/korvi")).absolutePath());
        QCOMPARE(QImage(a.file->path).size(), QSize(8, 6));
        QFile::remove(a.file->path);
        // A null image returns one refusal and adds nothing, so the count stays 1.
        QCOMPARE(composer.addPastedImage(QImage()).size(), 1);
        QCOMPARE(composer.attachments().size(), 1);
    }
};

QTEST_MAIN(ComposerTest)
#include "composer_test.moc"
