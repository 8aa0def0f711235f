/*
 * Uploads, reads, resizes and deletes images through the service's "images" path. Uploads build a
 * one-part multipart form named "file" and pass it to sendMultipart, which takes ownership of it.
 * Every call except remove decodes the "file" URL from the answer. An ImageStorage either shares a
 * caller's transport or makes its own.
 */
#include "image_storage.h"

#include "feed_decode.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>

namespace feedkit {

namespace {
QHttpPart filePart(const QString &fileName, const QString &contentType) {
    QHttpPart part;
    QString safeName = fileName;
    // Double quotes are removed so the name cannot close the quoted filename parameter early.
    safeName.remove(QLatin1Char('"'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QLatin1String("form-data; name=\"file\"; filename=\"%1\"").arg(safeName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return part;
}
}  // namespace

ImageStorage::ImageStorage(std::shared_ptr<FeedTransport> transport) : m_transport(std::move(transport)) {}

// Makes its own transport with make_shared, which the transport's shared_from_this requires.
ImageStorage::ImageStorage(const QUrl &baseUrl, const QString &apiKey, const QString &token)
    : m_transport(std::make_shared<FeedTransport>(baseUrl, apiKey, token)) {}

QCoro::Task<QString> ImageStorage::upload(QString filePath, Progress progress) const {
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The file is a child of the form, so deleting the form also frees the file.
    auto *file = new QFile(filePath, form);
    // Nothing has been sent yet, so the form is freed here and a FileError with status 0 and code
    // -1 is thrown.
    if (!file->open(QIODevice::ReadOnly)) {
        const QString reason = file->errorString();
        delete form;
        throw FeedError(0, -1, QLatin1String("FileError"), QLatin1String("cannot read %1: %2").arg(filePath, reason));
    }
    // The content type is guessed by QMimeDatabase from the file's name and contents.
    QHttpPart part = filePart(QFileInfo(filePath).fileName(), QMimeDatabase().mimeTypeForFile(filePath).name());
    // The body is read from the open file rather than loaded into memory first.
    part.setBodyDevice(file);
    form->append(part);
    co_return decode::fileUrl(co_await m_transport->sendMultipart(QLatin1String("images"), form, std::move(progress)));
}

QCoro::Task<QString> ImageStorage::uploadData(QByteArray data, QString fileName, QString contentType,
                                              Progress progress) const {
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part = filePart(fileName, contentType);
    // The bytes are held by the part itself; no file is involved.
    part.setBody(data);
    form->append(part);
    co_return decode::fileUrl(co_await m_transport->sendMultipart(QLatin1String("images"), form, std::move(progress)));
}

QCoro::Task<QString> ImageStorage::get(QString url) const {
    Query query{{QStringLiteral("url"), url}};
    co_return decode::fileUrl(co_await m_transport->send("GET", QLatin1String("images"), std::move(query)));
}

QCoro::Task<QString> ImageStorage::process(QString url, int width, int height, QString resize, QString crop) const {
    // All five pairs are always sent, even when resize or crop is empty.
    const Query query{{QLatin1String("w"), QString::number(width)},
                      {QLatin1String("h"), QString::number(height)},
                      {QLatin1String("resize"), resize},
                      {QLatin1String("crop"), crop},
                      {QLatin1String("url"), url}};
    co_return decode::fileUrl(co_await m_transport->send("GET", QLatin1String("images"), query));
}

QCoro::Task<> ImageStorage::remove(QString url) const {
    Query query{{QStringLiteral("url"), url}};
    // As with the other removes, the answer body is ignored; only a failure status throws.
    co_await m_transport->send("DELETE", QLatin1String("images"), std::move(query));
}

}  // namespace feedkit
