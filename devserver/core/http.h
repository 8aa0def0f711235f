#pragma once
// Plain request/response values that the devserver's handlers work on, independent of
// the HTTP library underneath.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace dev {

using Json = nlohmann::ordered_json;

// ordered_json keeps an object's keys in a vector of pairs whose key is const, so they
// cannot move: every growth of that vector deep-copies all the values. Objects that hold
// large values get their room first, and keys are added to finished answers by moving.
Json objectWithRoom(size_t keys);
void appendKey(Json &object, const std::string &key, Json value);

struct HttpRequest {
    QByteArray method;  // upper case: GET, POST, PUT, PATCH, DELETE
    QString path;       // decoded path, no query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QStringList captures;  // groups of the route pattern that matched

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // Query value with '+' read as a blank, as form encoding sends it.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }
    // All values of a key, accepting both "k=a,b" and "k[]=a&k[]=b".
    QStringList queryList(const QString &key) const;
    QByteArray contentType() const { return header("content-type"); }
};

// How a body goes out when not at once, to play a poor network (test faults): in pieces
// of `pieceBytes` with `pauseMs` between them, with chunked transfer coding instead of a
// length, or with the connection closed after `cutAfterBytes` of the body.
struct Delivery {
    qint64 pieceBytes = 0;  // 0: the whole body as one piece
    int pauseMs = 0;
    bool chunked = false;
    qint64 cutAfterBytes = -1;  // -1: never cut
    bool plain() const { return pieceBytes <= 0 && !chunked && cutAfterBytes < 0; }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Delivery delivery;

    static HttpResponse json(int status, const Json &body);
    static HttpResponse bytes(int status, QByteArray body, QByteArray contentType);
    static HttpResponse text(int status, const QByteArray &body);
};

// The status line and headers of an answer, ending with the blank line. `chunked` sends
// the body with chunked transfer coding instead of a length; `close` tells the client
// that the connection ends after this answer.
QByteArray responseHead(const HttpResponse &response, bool chunked, bool close);

// Parsed multipart/form-data part.
struct MultipartPart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body; returns false when the body or boundary is malformed.
bool parseMultipart(const HttpRequest &request, QList<MultipartPart> &parts);

// Parses an application/x-www-form-urlencoded body (UTF-8, '+' as blank).
QHash<QString, QString> parseForm(const QByteArray &body);

}  // namespace dev
