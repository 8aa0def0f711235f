#pragma once
// A failed feed-service call: the service's error code, detail text and exception name,
// and the HTTP status (0 when the service could not be reached or answered nonsense).

#include <QString>

#include <exception>
#include <string>

namespace feedkit {

class FeedError : public std::exception {
public:
    FeedError(int status, int code, QString exception, QString detail);

    // Failures that never reached the service or whose answer could not be read.
    static FeedError network(const QString &detail);
    static FeedError badResponse(const QString &detail);
    // A call that needs a user before setUser.
    static FeedError noUser();

    int status() const { return m_status; }
    int code() const { return m_code; }
    const QString &exceptionName() const { return m_exception; }
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_status;
    int m_code;
    QString m_exception;
    QString m_detail;
    std::string m_what;
};

}  // namespace feedkit
