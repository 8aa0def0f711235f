// Names of files from other people made safe, the extension a preview copy needs, MIME
// types by name, local paths of file addresses, and which files would start a program.

#include "file_name_rules.h"
#include "file_opener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

// Table-driven checks of the name and path rules; each _data function feeds its rows to the test
// of the same name.
class FileRulesTest : public QObject {
    Q_OBJECT

private slots:
    void safeFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        // Letters beyond ASCII are kept; only separators, control and invisible direction
        // characters, and characters Windows forbids are removed.
        QTest::newRow("accented letters kept") << "résumé été.pdf" << "résumé été.pdf";
        // Everything up to the last separator, '/' or '\', is dropped, so a name never points into
        // another folder.
        QTest::newRow("climbing out of the folder") << "../../x" << "x";
        QTest::newRow("both separators") << "a/b\\c" << "c";
        QTest::newRow("absolute Windows path") << "C:\\Windows\\evil.dll" << "evil.dll";
        // Windows device names, with or without an extension and in any case, get a leading
        // underscore.
        QTest::newRow("device name") << "CON" << "_CON";
        QTest::newRow("device name with an extension") << "con.txt" << "_con.txt";
        // Blanks before the dot do not hide the device name.
        QTest::newRow("device name, blank before the dot") << "nul .tar.gz" << "_nul .tar.gz";
        QTest::newRow("numbered device") << "LPT9.log" << "_LPT9.log";
        // Numbered devices take a single digit: LPT9 is one, COM10 is not, and neither is a longer
        // word such as CONSOLE.
        QTest::newRow("not a device: COM10") << "COM10.txt" << "COM10.txt";
        QTest::newRow("not a device: longer word") << "CONSOLE.txt" << "CONSOLE.txt";
        QTest::newRow("trailing dots and blanks") << "name. . " << "name";
        QTest::newRow("leading blanks") << "  notes.txt" << "notes.txt";
        // Direction overrides, isolates and marks are removed; the right-to-left override here
        // would otherwise show the name reversed.
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Egnp.exe") << "gnp.exe";
        QTest::newRow("isolates and marks") << QStringLiteral("in\u2066vis\u2069ible\u200F.pdf") << "invisible.pdf";
        QTest::newRow("control characters") << QStringLiteral("tab\tnew\nline\x7f.txt") << "tabnewline.txt";
        QTest::newRow("Windows-forbidden characters") << "what?<>|\"*:.txt" << "what.txt";
        // Whatever leaves nothing usable, including an empty last segment, falls back to "file".
        QTest::newRow("empty") << "" << "file";
        QTest::newRow("only dots") << "..." << "file";
        QTest::newRow("parent folder") << ".." << "file";
        QTest::newRow("only forbidden characters") << "<>|" << "file";
        QTest::newRow("ends in a separator") << "folder/" << "file";

        // Cut to 255 bytes of UTF-8 with the extension kept: 251 'a' plus ".pdf" is 255.
        QTest::newRow("300 bytes, extension kept")
            << QString(300, QLatin1Char('a')) + ".pdf" << QString(251, QLatin1Char('a')) + ".pdf";
        // é takes two bytes in UTF-8: 125 × 2 + 5 for ".docx" = 255, and a 126th would make 257.
        QTest::newRow("two-byte letters cut whole")
            << QString(200, QChar(0xE9)) + ".docx" << QString(125, QChar(0xE9)) + ".docx";
        const QString smile = QStringLiteral("\U0001F600");
        // Each emoji is four UTF-8 bytes and two UTF-16 units: 62 × 4 + 4 = 252, and a 63rd would
        // make 256, so the cut stops at whole characters, not at a byte or unit count.
        QTest::newRow("four-byte characters never split") << smile.repeated(70) + ".png" << smile.repeated(62) + ".png";
        QTest::newRow("long without extension") << QString(300, QLatin1Char('b')) << QString(255, QLatin1Char('b'));
        // An extension too long to keep counts as part of the name, so the end is cut: "x." plus
        // 253 'y' is 255 bytes.
        QTest::newRow("overlong extension is part of the name")
            << "x." + QString(300, QLatin1Char('y')) << "x." + QString(253, QLatin1Char('y'));
    }
    void safeFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString safe = safeFileName(name);
        QCOMPARE(safe, expected);
        // Each row also checks the byte limit directly.
        QVERIFY(safe.toUtf8().size() <= kMaxFileNameBytes);
    }

    void previewCopyCarriesTheAddressExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("copy");  // empty: previewed as it is
        QTest::newRow("differs") << "/c/f/report.bin" << "https://cdn.test/a/report.docx?sig=1" << "/c/f/report.docx";
        QTest::newRow("same") << "/c/f/report.pdf" << "https://cdn.test/a/x.pdf" << "";
        QTest::newRow("same, other case") << "/c/f/report.PDF" << "https://cdn.test/a/x.pdf" << "";
        QTest::newRow("file name without extension") << "/c/f/report" << "https://cdn.test/a/x.pdf" << "/c/f/report.pdf";
        QTest::newRow("only the name changes, never the folder")
            << "/c/old.bin/report.bin" << "https://cdn.test/a/x.mp4" << "/c/old.bin/report.mp4";
        // Only the last path segment of the address counts, never the query, and an extension must
        // be letters or digits, at most ten of them.
        QTest::newRow("address without extension") << "/c/f/report.bin" << "https://cdn.test/a/download" << "";
        QTest::newRow("dot in an earlier segment") << "/c/f/report.bin" << "https://cdn.test/a.pdf/download" << "";
        QTest::newRow("dot only in the query") << "/c/f/report.bin" << "https://cdn.test/get?name=a.pdf" << "";
        QTest::newRow("eleven characters") << "/c/f/report.bin" << "https://cdn.test/a/x.abcdefghijk" << "";
        QTest::newRow("ten characters") << "/c/f/report.bin" << "https://cdn.test/a/x.abcdefghij" << "/c/f/report.abcdefghij";
        QTest::newRow("not letters or digits") << "/c/f/report.bin" << "https://cdn.test/a/x.tar-gz" << "";
        // A segment that starts with a dot gives no extension.
        QTest::newRow("hidden-looking segment") << "/c/f/report.bin" << "https://cdn.test/a/.pdf" << "";
    }
    void previewCopyCarriesTheAddressExtension() {
        QFETCH(QString, file);
        QFETCH(QString, url);
        QFETCH(QString, copy);
        QCOMPARE(pathWithUrlExtension(file, QUrl(url)), copy);
    }

    void mimeTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mime");
        QTest::newRow("pdf") << "report.pdf" << "" << "application/pdf";
        QTest::newRow("upper-case extension") << "PHOTO.JPG" << "" << "image/jpeg";
        QTest::newRow("video") << "clip.mp4" << "" << "video/mp4";
        QTest::newRow("text") << "notes.txt" << "" << "text/plain";
        QTest::newRow("7z") << "archive.7z" << "" << "application/x-7z-compressed";
        QTest::newRow("spreadsheet") << "data.xlsx" << ""
                                     << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        // Unknown or missing extensions give an empty string rather than a generic type.
        QTest::newRow("no extension") << "noextension" << "" << "";
        QTest::newRow("unknown extension") << "file.unknownext" << "" << "";
        // The name is tried first; the path is used only when the name gives no type, and then
        // only its last segment.
        QTest::newRow("name tells none, path does") << "upload" << "/tmp/picked/photo.png" << "image/png";
        QTest::newRow("no name") << "" << "/tmp/a/scan.jpeg" << "image/jpeg";
        QTest::newRow("the name wins") << "a.pdf" << "/x/b.png" << "application/pdf";
        QTest::newRow("only the last segment") << "noextension" << "/dir.png/noextension" << "";
    }
    void mimeTypes() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, mime);
        QCOMPARE(mimeTypeForName(name, path), mime);
    }

    void localPaths_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
        QTest::newRow("path") << "/tmp/a b.pdf" << "/tmp/a b.pdf";
        // A file address becomes its path with percent-encoding decoded; other schemes give an
        // empty string.
        QTest::newRow("file address") << "file:///tmp/a%20b.pdf" << "/tmp/a b.pdf";
        QTest::newRow("web address") << "https://x.test/y.pdf" << "";
        // A drive-letter path is taken as a path, not as an address with the scheme "C".
        QTest::newRow("drive letter") << "C:/Users/x.pdf" << "C:/Users/x.pdf";
    }
    void localPaths() {
        QFETCH(QString, given);
        QFETCH(QString, path);
        QCOMPARE(localFilePath(given), path);
    }

    void executableFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executableBit");
        QTest::addColumn<bool>("executable");
        for (const char *name : {"setup.exe", "RUN.BAT", "x.cmd", "x.com", "x.msi", "x.lnk", "app.desktop", "install.sh",
                                 "x.run", "Tool.AppImage", "x.jar", "x.ps1", "x.vbs", "x.scr"})
            QTest::newRow(name) << QString::fromLatin1(name) << false << true;
        QTest::newRow("document") << "report.pdf" << false << false;
        QTest::newRow("archive") << "archive.tar.gz" << false << false;
        // Matching is on the extension, not on any substring of the name.
        QTest::newRow("word containing exe") << "exercise.txt" << false << false;
        // Trailing dots and blanks, which Windows drops, do not hide the extension.
        QTest::newRow("trailing dot") << "setup.exe." << false << true;
        QTest::newRow("trailing blank") << "setup.exe " << false << true;
        QTest::newRow("reversed-looking name") << QStringLiteral("\u202Egnp.exe") << false << true;
        // The owner's executable bit alone makes a file count, whatever its name.
        QTest::newRow("executable bit, no extension") << "tool" << true << true;
        QTest::newRow("executable bit on a text file") << "notes.txt" << true << true;
    }
    void executableFiles() {
        QFETCH(QString, name);
        QFETCH(bool, executableBit);
        QFETCH(bool, executable);
        // Each row writes its file in a fresh temporary directory, removed when the row ends.
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("content");
        file.close();
        if (executableBit)
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        QCOMPARE(isExecutableFile(file.fileName()), executable);
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(FileRulesTest)
#include "tst_file_rules.moc"
