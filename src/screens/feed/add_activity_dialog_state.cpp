/*
 * Holds the editor's text and image list, and turns picks, removals, send and close into changes
 * to them and a final result. addImages uploads the picked files and appends their addresses.
 * tempRemoveImg only moves an item aside. close deletes every `init` item from both lists, while
 * send hands the text and list on. finish sets m_closed, after which send, close and adding images
 * do nothing, and an upload that ends late deletes what it uploaded.
 */
#include "add_activity_dialog_state.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "feed/feed_formats.h"

#include <QFileInfo>

AddActivityDialogState::AddActivityDialogState(Services services, DialogRetuern content,
                                               QList<DialogImgListItem> removed, bool editing, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_text(std::move(content.message)),
      m_imgList(std::move(content.imgList)), m_removed(std::move(removed)), m_editing(editing) {}

void AddActivityDialogState::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QString AddActivityDialogState::storageUrl(const DialogImgListItem &item) {
    // Saved items hold an encoded address and are decoded; fresh uploads are used as they came.
    return item.type == DialogImgTypeEnum::succeed ? decodeUrlComponent(item.url) : item.url;
}

QStringList AddActivityDialogState::imageSources() const {
    QStringList sources;
    for (const DialogImgListItem &item : m_imgList)
        sources << storageUrl(item);
    return sources;
}

void AddActivityDialogState::setUploading(bool uploading) {
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    emit uploadingChanged();
}

void AddActivityDialogState::addImg() {
    platform::runDetached(addImages());
}

QCoro::Task<> AddActivityDialogState::addImages() {
    // Pictures are picked only into an empty list, and not while uploading, after closing, or
    // without dialogs or storage.
    if (!m_imgList.isEmpty() || m_uploading || m_closed || !m_services.dialogs || !m_services.storage)
        co_return;
    QPointer<AddActivityDialogState> self(this);
    QStringList files = co_await m_services.dialogs->pickImages();
    // The editor may be closed or destroyed while the picker is open.
    if (!self || files.isEmpty() || m_closed)
        co_return;
    setUploading(true);
    // Only the first kMaxImages files are kept; for example, nine picks upload six.
    files = files.mid(0, kMaxImages);

    // Every upload starts at once; each gives its address or none.
    auto uploadOne = [](feedkit::ImageStorage storage, QString path) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await storage.upload(path);
        } catch (...) {
            co_return std::nullopt;
        }
    };
    std::vector<QCoro::Task<std::optional<QString>>> uploads;
    for (const QString &file : files)
        uploads.push_back(uploadOne(*m_services.storage, file));
    QStringList uploaded, failed;
    // Results are taken in pick order, so uploaded addresses keep that order and failures are
    // named by file name.
    for (int i = 0; i < int(uploads.size()); ++i) {
        std::optional<QString> url = co_await std::move(uploads[i]);
        if (url && !url->isEmpty())
            uploaded << *url;
        else
            failed << QFileInfo(files[i]).fileName();
    }
    if (!self)
        co_return;
    setUploading(false);
    // An editor closed during the upload has already deleted its list, so these new uploads are
    // deleted here instead.
    if (m_closed) {
        // Closed while uploading: nothing will use these.
        QList<DialogImgListItem> orphans;
        for (const QString &url : uploaded)
            orphans.append({url, DialogImgTypeEnum::init});
        deleteInBackground(*m_services.storage, orphans);
        co_return;
    }
    for (const QString &url : uploaded)
        m_imgList.append({url, DialogImgTypeEnum::init});
    if (!uploaded.isEmpty())
        emit imagesChanged();
    if (!failed.isEmpty() && m_services.dialogs)
        m_services.dialogs->showSnackBar(QStringLiteral("Could not upload ") + failed.join(QStringLiteral(", ")), 4);
}

void AddActivityDialogState::tempRemoveImg() {
    if (m_imgList.isEmpty())
        return;
    // Always takes the first image; the removed list keeps it for close or for the caller to
    // delete.
    m_removed.append(m_imgList.takeFirst());
    emit imagesChanged();
}

QCoro::Task<> AddActivityDialogState::refuseEmpty() {
    if (!m_services.dialogs || !m_services.texts)
        co_return;
    co_await m_services.dialogs->alert(QString(), m_services.texts->feedMessageEmpty(), m_services.texts->ok());
}

void AddActivityDialogState::send() {
    if (m_closed)
        return;
    // An empty text is refused, and so is a send while an upload runs.
    if (m_text.isEmpty() || m_uploading) {
        platform::runDetached(refuseEmpty());
        return;
    }
    finish(DialogRetuern{m_text, m_imgList});
}

void AddActivityDialogState::close() {
    if (m_closed)
        return;
    QList<DialogImgListItem> uploadedHere;
    // Only `init` items were uploaded by this editor; `succeed` items belong to the saved post and
    // stay.
    for (const QList<DialogImgListItem> *list : {&m_imgList, &m_removed})
        for (const DialogImgListItem &item : *list)
            if (item.type == DialogImgTypeEnum::init)
                uploadedHere << item;
    if (m_services.storage)
        deleteInBackground(*m_services.storage, uploadedHere);
    finish(std::nullopt);
}

void AddActivityDialogState::deleteInBackground(const feedkit::ImageStorage &storage,
                                                const QList<DialogImgListItem> &items) {
    for (const DialogImgListItem &item : items)
        platform::runDetached(storage.remove(storageUrl(item)));
}

void AddActivityDialogState::finish(std::optional<DialogRetuern> result) {
    // m_closed and the result are set before closed is emitted, so handlers can read them.
    m_closed = true;
    m_result = std::move(result);
    emit closed();
}
