// Upload endpoints: images and files sent to a channel (or standalone), and the CDN path
// that serves them back.

#include "chat_routes.h"

namespace dev::chat {

void addUploadRoutes(Api &api) {
    // The third capture chooses image or file and is passed to upload as the kind.
    const QString channelPath = QStringLiteral("/channels/([^/]+)/([^/]+)/(image|file)");
    FileOps &files = api.service().files();
    api.route("POST", channelPath, [&files](Call &call) {
        return files.upload(call.user, cidOf(call), call.capture(2), call.request);
    });
    api.route("DELETE", channelPath, [&files](Call &call) {
        // The upload to remove is named by the "url" query. The reply is an empty object.
        files.remove(call.user, cidOf(call), call.query("url"));
        return Json::object();
    });
    api.route("POST", QStringLiteral("/uploads/(image|file)"), [&files](Call &call) {
        // Standalone uploads pass an empty channel, both here and in the removal below.
        return files.upload(call.user, {}, call.capture(0), call.request);
    });
    api.route("DELETE", QStringLiteral("/uploads/(image|file)"), [&files](Call &call) {
        files.remove(call.user, {}, call.query("url"));
        return Json::object();
    });
    Cdn &cdn = api.service().cdn();
    // A raw route gets the HttpRequest itself rather than a Call. Only names of 36 hex digits and
    // dashes, followed by a dot and any extension, reach cdn.serve.
    api.raw("GET", QStringLiteral("/cdn/[^/]+/(?:images|attachments)/([0-9a-f-]{36})\\.[^/]*"),
            [&cdn](const HttpRequest &request) { return cdn.serve(request); });
}

}  // namespace dev::chat
