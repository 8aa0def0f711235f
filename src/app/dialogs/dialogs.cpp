/*
 * Turns each dialog or file-picker request into a signal tagged with a fresh id, and resumes the
 * asking coroutine when a view reports the answer for that id through answer, answerFile or
 * answerFiles. Ids come from one increasing counter, so answers to other requests pass by.
 * Progress and snack-bar calls only emit signals; the progress flag is announced only when it
 * actually flips.
 */
#include "dialogs.h"
#include "signal_awaiter.h"

#include <QPointer>

template <typename Answer>
QCoro::Task<std::decay_t<Answer>> Dialogs::awaitAnswer(int id, void (Dialogs::*answeredSignal)(int, Answer),
                                                       std::function<void()> send) {
    QPointer<Dialogs> self(this);
    // Listen before asking: a view (or test) may answer at once.
    std::decay_t<Answer> answer{};
    bool done = false;
    auto connection = connect(this, answeredSignal, this, [&, id](int answeredId, Answer value) {
        if (answeredId == id && !done) {  // the first answer counts
            answer = value;
            done = true;
        }
    });
    send();
    // An answer for another id wakes the loop without setting done, so it waits again. If the
    // Dialogs object is destroyed, the loop ends and the default value comes back: false, or an
    // empty path or list.
    while (!done && self)
        co_await platform::nextSignal(this, answeredSignal);
    // A destroyed object has already dropped its connections.
    if (self)
        disconnect(connection);
    co_return answer;
}

QCoro::Task<bool> Dialogs::ask(Request request) {
    request.id = m_nextId++;
    // Capturing request by reference holds because send runs inside awaitAnswer while this frame
    // waits on it.
    std::function<void()> send = [this, &request] {
        emit requested(request.id, request.kind, request.title, request.text, request.acceptText, request.cancelText,
                       request.iconName);
    };
    co_return co_await awaitAnswer(request.id, &Dialogs::answered, std::move(send));
}

// Each request (and sender) is named before it is passed: g++ 12 destroys a braced
// temporary that is passed by value to a coroutine twice, which releases its strings once
// too often.

QCoro::Task<bool> Dialogs::confirm(QString title, QString question, QString acceptText, QString cancelText,
                                   QString iconName) {
    Request request{0, Kind::Confirmation, title, question, acceptText, cancelText, iconName};
    co_return co_await ask(std::move(request));
}

QCoro::Task<bool> Dialogs::confirmDialog(QString title, QString question, QString acceptText, QString cancelText) {
    Request request{0, Kind::ConfirmationDialog, title, question, acceptText, cancelText, {}};
    co_return co_await ask(std::move(request));
}

QCoro::Task<> Dialogs::inform(QString title, QString details, QString buttonText) {
    Request request{0, Kind::Information, title, details, buttonText, {}, {}};
    // The bool answer is ignored; the call only waits until the view answers.
    co_await ask(std::move(request));
}

QCoro::Task<> Dialogs::alert(QString title, QString message, QString buttonText) {
    Request request{0, Kind::Alert, title, message, buttonText, {}, {}};
    co_await ask(std::move(request));
}

QCoro::Task<> Dialogs::errorSheet(QString description) {
    Request request{0, Kind::Error, kErrorSheetTitle, description, kErrorSheetButton, {}, {}};
    co_await ask(std::move(request));
}

void Dialogs::showProgress() {
    if (!m_progress) {
        m_progress = true;
        emit progressVisibleChanged();
    }
}

void Dialogs::hideProgress() {
    if (m_progress) {
        m_progress = false;
        emit progressVisibleChanged();
    }
}

void Dialogs::showSnackBar(const QString &text, int seconds, bool spinner) {
    emit snackBarRequested(text, seconds, spinner);
}

void Dialogs::hideSnackBar() {
    emit snackBarHidden();
}

void Dialogs::answer(int id, bool accepted) {
    emit answered(id, accepted);
}

QString Dialogs::fileDialogTitle(FileKind kind) {
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("Upload a photo");
    case FileKind::Video:
        return QStringLiteral("Upload a video");
    case FileKind::Avatar:
        return QStringLiteral("Select Avatar");
    case FileKind::AnyFile:
        break;
    }
    return QStringLiteral("Upload a file");
}

QStringList Dialogs::fileNameFilters(FileKind kind) {
    // Both cases: some file dialogs match patterns case-sensitively.
    auto patterns = [](std::initializer_list<const char *> extensions) {
        QStringList list;
        for (const char *extension : extensions) {
            const QString e = QString::fromLatin1(extension);
            list << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
        }
        return list.join(QLatin1Char(' '));
    };
    switch (kind) {
    case FileKind::Image:
        // Example: Image gives one filter, "Images (*.png *.PNG *.jpg *.JPG ... *.tiff *.TIFF)".
        return {QStringLiteral("Images (%1)").arg(patterns({"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic", "tif", "tiff"}))};
    case FileKind::Video:
        return {QStringLiteral("Videos (%1)").arg(patterns({"mp4", "mov", "m4v", "avi", "mkv", "webm", "wmv", "mpg", "mpeg"}))};
    case FileKind::Avatar:
        return {QStringLiteral("Images (%1)").arg(patterns({"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "tga", "ico", "cur"}))};
    case FileKind::AnyFile:
        break;
    }
    // AnyFile leaves the switch and gets the filter that matches everything.
    return {QStringLiteral("All files (*)")};
}

QCoro::Task<QString> Dialogs::pickFile(FileKind kind) {
    const int id = m_nextId++;
    std::function<void()> send = [this, id, kind] {
        emit fileRequested(id, kind, fileDialogTitle(kind), fileNameFilters(kind));
    };
    co_return co_await awaitAnswer(id, &Dialogs::fileAnswered, std::move(send));
}

void Dialogs::answerFile(int id, const QUrl &file) {
    // A URL that is not a local file answers with an empty path.
    emit fileAnswered(id, file.isLocalFile() ? file.toLocalFile() : QString());
}

QCoro::Task<QStringList> Dialogs::pickImages() {
    const int id = m_nextId++;
    std::function<void()> send = [this, id] {
        emit filesRequested(id, FileKind::Image, kPickImagesTitle, fileNameFilters(FileKind::Image));
    };
    co_return co_await awaitAnswer(id, &Dialogs::filesAnswered, std::move(send));
}

void Dialogs::answerFiles(int id, const QList<QUrl> &files) {
    QStringList paths;
    for (const QUrl &file : files)
        if (file.isLocalFile())
            paths << file.toLocalFile();
    emit filesAnswered(id, paths);
}
