#pragma once
// Uploaded images and files, kept in the store and served from the devserver's own CDN
// path /cdn/<api key>/<images|attachments>/<id>.<name>.

#include "chat_parts.h"

#include <optional>

namespace dev::chat {

class FileOps : public ChatOps {
public:
    explicit FileOps(ChatParts &parts);

    // Stores the multipart part "file" of the request (kind "image" or "file") to a channel
    // the user may upload to, or standalone with an empty cid; answers {"file",
    // "thumb_url"?} with absolute addresses.
    Json upload(const UserRow &user, const QString &cid, const QString &kind, const HttpRequest &request);
    // Removes an upload named by its address; others' uploads need delete-any-message.
    void remove(const UserRow &user, const QString &cid, const QString &url);
    std::optional<FileRow> file(const QString &id) { return m_store.file(id); }
    // Stores a generated file as an upload and gives its address relative to the server.
    QString storeGenerated(const QString &cid, const QString &owner, const QString &kind, const QString &name,
                           const QByteArray &data, const QString &contentType);
};

}  // namespace dev::chat
