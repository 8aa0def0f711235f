#pragma once
// Opening a local file with the system's default application, and showing it in the
// system's file manager. One opener serves the program; tests install a
// RecordingFileOpener instead. When opening fails, callers tell the member
// UrlOpener::kLaunchError, as for addresses.

#include <QString>
#include <QStringList>

namespace platform {

class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the file is missing or the system could not open it.
    virtual bool open(const QString &path) = 0;
    // Shows the file's folder with the file selected where the file manager can do that,
    // else just the folder. False when the file is missing or nothing could be shown.
    virtual bool showInFolder(const QString &path) = 0;

    // The program's opener: the system one unless another was installed.
    static FileOpener &current();
    // Installs `opener` (not owned; null restores the system one).
    static void setCurrent(FileOpener *opener);
};

// Through the desktop services; "show in folder" through the file manager's D-Bus
// interface on Linux and Explorer on Windows.
class SystemFileOpener : public FileOpener {
public:
    bool open(const QString &path) override;
    bool showInFolder(const QString &path) override;
};

// Keeps what it was asked to open or show and answers `result`.
class RecordingFileOpener : public FileOpener {
public:
    bool result = true;
    QStringList opened;
    QStringList shown;
    bool open(const QString &path) override {
        opened << path;
        return result;
    }
    bool showInFolder(const QString &path) override {
        shown << path;
        return result;
    }
};

// The local path of a plain path or a "file:" address; empty for any other address.
QString localFilePath(const QString &pathOrUri);

// Whether opening the file would start a program rather than show a document: by its
// extension (.exe, .bat, .sh, .desktop, .jar...) or, for any name, by its executable
// permission. Views ask the member before opening such a file.
bool isExecutableFile(const QString &path);

}  // namespace platform
