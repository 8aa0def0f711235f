/*
 * Searches messages for a viewer in five steps: a channel filter picks the viewer's channels, and
 * their searchable messages are loaded. Then either a full-text query or a message filter keeps
 * some of them, and the survivors are sorted and cut into a page by offset. Paging uses either an
 * explicit offset or a "next" cursor that wraps an offset. Each result holds the rendered message
 * and its rendered channel. SearchOps works through the store, renderer and parts it inherits from
 * ChatOps.
 */
#include "chat_search.h"

#include "chat_error.h"
#include "chat_input.h"
#include "chat_queries.h"

#include <climits>

namespace dev::chat {

namespace {

// A cursor is the text "o:<offset>" in unpadded base64url, so offset 20 encodes "o:20".
QString cursorFor(int offset) {
    return QString::fromLatin1(QByteArray("o:" + QByteArray::number(offset))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

int offsetOfCursor(const QString &cursor) {
    // A failed decode, a missing "o:" prefix, a non-number or a negative offset all end in the
    // same input error.
    const auto decoded = QByteArray::fromBase64Encoding(cursor.toLatin1(), QByteArray::Base64UrlEncoding);
    bool ok = false;
    const int offset = decoded && (*decoded).startsWith("o:") ? (*decoded).mid(2).toInt(&ok) : -1;
    if (!ok || offset < 0)
        throwInput(QStringLiteral("Search failed with error: \"next is not a valid cursor\""));
    return offset;
}

// A hit pairs a message with its text score. For filter searches the score stays 0.
struct Hit {
    MessageRow message;
    int relevance = 0;
};

}  // namespace

SearchOps::SearchOps(ChatParts &parts) : ChatOps(parts) {}

Json SearchOps::search(const UserRow &viewer, const Json &payload) {
    const Json channelFilter = optObject(payload, "filter_conditions");
    if (channelFilter.is_null() || channelFilter.empty())
        throwInput(QStringLiteral("Search failed with error: \"filter_conditions is required\""));
    const QString query = optText(payload, "query");
    const Json messageFilter = optObject(payload, "message_filter_conditions");
    // Exactly one of query or message_filter_conditions must be given. Both, or neither, is
    // refused.
    if (query.isEmpty() == messageFilter.is_null())
        throwInput(QStringLiteral("Search failed with error: \"give either query or message_filter_conditions\""));
    validateFilter(messageFilter);
    auto sort = parseSort(payload.value("sort", Json()));
    const int limit = boundedInt(payload, "limit", 20, 100, "limit");
    int offset = boundedInt(payload, "offset", 0, 1000, "offset");
    const QString next = optText(payload, "next");
    // offset cannot be combined with an explicit sort or with next. When next is given, offset is
    // 0 up to this point, and the cursor replaces it.
    if (offset > 0 && !sort.empty())
        throwInput(QStringLiteral("Search failed with error: \"cannot use offset with sort\""));
    if (offset > 0 && !next.isEmpty())
        throwInput(QStringLiteral("Search failed with error: \"cannot use offset with next\""));
    if (!next.isEmpty())
        offset = offsetOfCursor(next);

    QStringList cids;
    // Every channel that matches the filter for the viewer is taken, with no limit.
    for (const ChannelRow *c : queryChannels(m_parts, viewer, channelFilter, {}, 0, INT_MAX))
        cids << c->cid;
    std::vector<Hit> hits;
    for (MessageRow &m : m_store.searchableMessages(cids)) {
        Hit hit{std::move(m), 0};
        if (!query.isEmpty()) {
            // The score is computed before the match test, and any message that does not match is
            // dropped.
            hit.relevance = fullTextScore(hit.message.text, query);
            if (!fullTextMatch(hit.message.text, query))
                continue;
        } else if (!matchesFilter(messageFilter, messageFields(m_parts, hit.message, Json::object()))) {
            continue;
        }
        hits.push_back(std::move(hit));
    }
    // With no sort given, a query sorts by relevance descending and then created_at descending. A
    // filter search sorts by created_at descending alone.
    if (sort.empty()) {
        if (!query.isEmpty())
            sort.push_back({"relevance", -1});
        sort.push_back({"created_at", -1});
    }
    const Json none = Json::object();
    // The sort is stable. "relevance" is read from the hit and every other field through
    // messageFields. A full tie puts the higher seq first.
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit &a, const Hit &b) {
        auto fields = [&](const Hit &h) -> FieldLookup {
            const FieldLookup base = messageFields(m_parts, h.message, none);
            return [base, &h](const std::string &field) -> std::optional<Json> {
                return field == "relevance" ? std::optional<Json>(h.relevance) : base(field);
            };
        };
        const int c = compareBySort(sort, fields(a), fields(b));
        return c != 0 ? c < 0 : a.message.seq > b.message.seq;
    });
    std::vector<MessageRow> page;
    // The page runs from offset for up to limit hits, and an offset past the end gives no results.
    for (int i = offset; i < int(hits.size()) && int(page.size()) < limit; ++i)
        page.push_back(hits[size_t(i)].message);
    Json results = Json::array();
    Json messages = m_render.messages(page, viewer.id);
    for (size_t i = 0; i < page.size(); ++i) {
        Json &message = messages[i];
        message["channel"] = m_render.channel(requireChannel(page[i].cid), viewer);
        results.push_back({{"message", std::move(message)}});
    }
    Json out{{"results", std::move(results)}};
    // With 45 hits, limit 20 and offset 20, next points to 40 and previous to 0. previous is
    // clamped at 0, so offset 5 with limit 20 also points to 0.
    if (offset + limit < int(hits.size()))
        out["next"] = cursorFor(offset + limit).toStdString();
    if (offset > 0)
        out["previous"] = cursorFor(std::max(0, offset - limit)).toStdString();
    return out;
}

}  // namespace dev::chat
