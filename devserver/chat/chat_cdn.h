#pragma once
// The CDN path that serves uploads back: whole, by byte range (players seek), resized by
// the "w", "h", "resize" and "crop" parameters, and, for tests, with faults that play a
// failing or poor network for one file at a time.

#include "chat_files.h"
#include "image_resize.h"

#include <vector>

namespace dev::chat {

struct CdnFault {
    enum class Kind { Status, Slow, Chunked, Cut };
    Kind kind = Kind::Status;
    QString target;  // only requests whose path holds this (a file id or name); empty: any
    int remaining = 1;
    int status = 500;
    Delivery delivery;  // for the kinds other than Status
};

class Cdn {
public:
    explicit Cdn(FileOps &files) : m_files(files) {}

    // Answers GET (and HEAD) of the file whose id is the request's first capture.
    HttpResponse serve(const HttpRequest &request);

    // Reads a fault from its test-endpoint form {"kind", "file"?, "count"?, "status"?,
    // "piece_bytes"?, "pause_ms"?, "after_bytes"?}; throws ChatError on bad values.
    static CdnFault faultFromJson(const Json &body);
    void addFault(CdnFault fault) { m_faults.push_back(std::move(fault)); }
    void clearFaults() { m_faults.clear(); }

private:
    std::optional<CdnFault> takeFault(const HttpRequest &request);

    FileOps &m_files;
    ImageResizer m_resizer;
    std::vector<CdnFault> m_faults;
};

}  // namespace dev::chat
