#pragma once
// Modal dialogs that state classes ask for: the confirmation, information and error sheets,
// the progress box, snack bars, the alert pop-up and the system's file-open dialog. State classes await the answers; the
// window's DialogHost.qml shows each request and reports back. Tests answer instead.

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <type_traits>
#include <QVariantMap>

class Dialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the shell")
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY progressVisibleChanged)
public:
    enum class Kind { Confirmation, Information, Alert, ConfirmationDialog, Error };
    Q_ENUM(Kind)
    // What the file-open dialog offers.
    // Avatar: one picture in a format the avatar is re-encoded to.
    enum class FileKind { Image, Video, AnyFile, Avatar };
    Q_ENUM(FileKind)

    struct Request {
        int id = 0;
        Kind kind = Kind::Confirmation;
        QString title;
        QString text;
        QString acceptText;
        QString cancelText;  // empty for sheets with one button
        QString iconName;    // the icon over the title; empty for none
    };

    using QObject::QObject;

    // The chat kit's confirmation sheet, with `iconName` (from the program's icon set) over
    // the title when given; true when the member confirmed.
    virtual QCoro::Task<bool> confirm(QString title, QString question, QString acceptText, QString cancelText,
                                      QString iconName = {});
    // The chat kit's confirmation dialog, which a tap outside does not close; true only
    // when the member pressed the confirm button.
    virtual QCoro::Task<bool> confirmDialog(QString title, QString question, QString acceptText, QString cancelText);
    // The chat kit's information sheet; completes when it was closed.
    virtual QCoro::Task<> inform(QString title, QString details, QString buttonText);
    // The alert pop-up: a title, a message and one button.
    virtual QCoro::Task<> alert(QString title, QString message, QString buttonText);
    // The error sheet: an error icon, "Something went wrong", `description` and "OK";
    // completes when it was closed.
    virtual QCoro::Task<> errorSheet(QString description);
    static inline const QString kErrorSheetTitle = QStringLiteral("Something went wrong");
    static inline const QString kErrorSheetButton = QStringLiteral("OK");

    // The modal progress box that a tap outside does not close.
    virtual void showProgress();
    virtual void hideProgress();
    bool progressVisible() const { return m_progress; }

    // A snack bar with an optional spinner, shown for `seconds`; hideSnackBar ends it early.
    virtual void showSnackBar(const QString &text, int seconds, bool spinner = false);
    virtual void hideSnackBar();

    // The system's file-open dialog for one file of `kind`: the chosen file's local path
    // (the file is not read), empty when the member cancelled.
    virtual QCoro::Task<QString> pickFile(FileKind kind);
    // The system's file-open dialog for several images, titled "Select Image": the chosen
    // files' local paths in the order given, empty when the member cancelled.
    virtual QCoro::Task<QStringList> pickImages();
    static inline const QString kPickImagesTitle = QStringLiteral("Select Image");
    // The dialog's title and name filters for a kind.
    static QString fileDialogTitle(FileKind kind);
    static QStringList fileNameFilters(FileKind kind);

    // From the view: the member answered request `id`.
    Q_INVOKABLE void answer(int id, bool accepted);
    // From the view: the member chose `file` for file request `id`; an empty address when
    // the dialog was cancelled.
    Q_INVOKABLE void answerFile(int id, const QUrl &file);
    // From the view: the member chose `files` for request `id` (none: cancelled).
    Q_INVOKABLE void answerFiles(int id, const QList<QUrl> &files);

signals:
    // For the view.
    void requested(int id, Dialogs::Kind kind, const QString &title, const QString &text,
                   const QString &acceptText, const QString &cancelText, const QString &iconName);
    void progressVisibleChanged();
    void snackBarRequested(const QString &text, int seconds, bool spinner);
    void snackBarHidden();
    void fileRequested(int id, Dialogs::FileKind kind, const QString &title, const QStringList &nameFilters);
    // Several files may be chosen; answered with answerFiles.
    void filesRequested(int id, Dialogs::FileKind kind, const QString &title, const QStringList &nameFilters);
    // Internal: an answer arrived.
    void answered(int id, bool accepted);
    void fileAnswered(int id, const QString &path);
    void filesAnswered(int id, const QStringList &paths);

protected:
    QCoro::Task<bool> ask(Request request);

private:
    // Sends a request (`send`) and waits for the answer to `id` on `answeredSignal`.
    template <typename Answer>
    QCoro::Task<std::decay_t<Answer>> awaitAnswer(int id, void (Dialogs::*answeredSignal)(int, Answer),
                                                  std::function<void()> send);

    int m_nextId = 1;
    bool m_progress = false;
};
