#pragma once
// Error reporting on the Sentry envelope protocol: handled failures through report(),
// and everything no screen caught through the unhandled-failure route (the event loop,
// detached tasks and std::terminate). Reports are written to disk before they are sent, so one
// that cannot be sent now (offline, or the process is ending) goes out at the next start.

#include "stack_trace.h"

#include <QCoroTask>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>

class QNetworkAccessManager;

namespace platform {

struct SentryDsn {
    QUrl envelopeUrl;   // <scheme>://<host>[:port][/prefix]/api/<project>/envelope/
    QString publicKey;

    // "<scheme>://<public key>[:<secret>]@<host>[:port][/prefix]/<project id>"
    static std::optional<SentryDsn> parse(const QString &dsn);
    // Value of the X-Sentry-Auth header.
    QByteArray authHeader(const QString &clientName) const;
};

struct ReporterOptions {
    QString dsn;                    // empty: reports are only logged
    double sampleRate = 1.0;        // share of error events that are sent
    double tracesSampleRate = 0.0;  // kept for the transaction sampler; no traces are sent
    QString release;                // e.g. "korvi@0.1.0"
    QString environment = QStringLiteral("production");
    QDir spoolDir;                  // where reports wait until they are delivered
};

class ErrorReporter : public QObject {
    Q_OBJECT
public:
    explicit ErrorReporter(ReporterOptions options, QObject *parent = nullptr);
    ~ErrorReporter() override;

    // Reports a failure with its stack and a hint map (for example {"page": "login"}).
    // Never throws; a report that is dropped by sampling is only logged.
    void report(std::exception_ptr error, const QVariantMap &hint = {});
    void reportMessage(const QString &type, const QString &message, const QVariantMap &hint = {},
                       QList<StackFrame> stack = captureStack(1));

    // Keeps a fatal report on disk only, for when the event loop can no longer run.
    void recordFatal(const QString &type, const QString &message, const QList<StackFrame> &stack);

    // Sends every report waiting on disk; completes when all were tried.
    QCoro::Task<> flush();
    // Reports that are waiting on disk now.
    int pendingCount() const;

signals:
    void delivered(const QString &eventId);

private:
    QString spool(const QString &type, const QString &message, const QVariantMap &hint,
                  const QList<StackFrame> &stack, bool fatal);
    QCoro::Task<> send(QString path);

    ReporterOptions m_options;
    std::optional<SentryDsn> m_dsn;
    QNetworkAccessManager *m_network;
};

// The type name and message of an exception, as a report shows them.
struct ErrorDescription {
    QString type;
    QString message;
};
ErrorDescription describeError(std::exception_ptr error);

// Reports to `reporter`, or only logs when there is none.
void reportError(ErrorReporter *reporter, std::exception_ptr error, const QVariantMap &hint = {});

// Failures that nobody awaited or caught (a detached task's, an event handler's, a
// std::terminate) arise where no object is at hand to report them, so they take the one
// route the program's top level sets while it runs: its reporter, as long as this object
// lives. Without one they are only logged. Nested routes give the previous one back.
class UnhandledFailureRoute {
public:
    explicit UnhandledFailureRoute(ErrorReporter *reporter);
    ~UnhandledFailureRoute();
    UnhandledFailureRoute(const UnhandledFailureRoute &) = delete;
    UnhandledFailureRoute &operator=(const UnhandledFailureRoute &) = delete;

private:
    QPointer<ErrorReporter> m_previous;
};

// Reports a failure nobody caught along the route above.
void reportUnhandled(std::exception_ptr error);

// Runs a task that nobody waits for; a failure it raises reaches the reporter.
void runDetached(QCoro::Task<> task);
template <typename T>
void runDetached(QCoro::Task<T> task) {
    runDetached([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)));
}

// Installs the std::terminate handler that keeps a fatal report (along the
// unhandled-failure route) before the process ends.
void installTerminateHandler();

}  // namespace platform
