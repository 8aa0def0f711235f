#pragma once
// Failures of the feed service, as its clients see them: HTTP status, numeric code,
// exception name and a detail text.

#include <QString>

namespace dev::feeds {

struct FeedsError {
    int status;
    int code;
    const char *exception;
    QString detail;

    static FeedsError input(const QString &detail) { return {400, 4, "InputException", detail}; }
    static FeedsError feedConfig(const QString &detail) { return {400, 6, "FeedConfigException", detail}; }
    static FeedsError apiKey(const QString &detail) { return {401, 2, "ApiKeyException", detail}; }
    static FeedsError auth(const QString &detail) { return {401, 3, "NotAllowedException", detail}; }
    static FeedsError notAllowed(const QString &detail) { return {403, 17, "NotAllowedException", detail}; }
    static FeedsError notFound(const QString &detail) { return {404, 16, "DoesNotExistException", detail}; }
    static FeedsError conflict(const QString &detail) { return {409, 4, "InputException", detail}; }
    static FeedsError tooLarge(const QString &detail) { return {413, 4, "InputException", detail}; }
};

}  // namespace dev::feeds
