/*
 * Builds Sentry envelope reports from exceptions or messages, writes each one to the spool folder
 * first, and only then posts it to the endpoint derived from the DSN. report and reportMessage
 * sample, spool and then send in the background through runDetached, while recordFatal only spools
 * and flush resends whatever is still on disk. A sent file is deleted on a 2xx answer or a lasting
 * 4xx refusal and is otherwise kept for the next flush. A process-wide pointer, set by
 * UnhandledFailureRoute, carries failures from detached tasks and the terminate handler to the
 * reporter in place at that moment, or to a log line when there is none.
 */
#include "error_reporter.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>
#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <typeinfo>

Q_LOGGING_CATEGORY(lcErrors, "korvi.errors")

namespace platform {

namespace {

// The reporter of the unhandled-failure route; see UnhandledFailureRoute.
QPointer<ErrorReporter> g_unhandledRoute;
constexpr auto kClient = "korvi-native/1.0";

// When demangling fails (status not 0) the raw mangled name is kept. __cxa_demangle allocates its
// result with malloc, so it is released with std::free, which also accepts null.
QString demangle(const char *name) {
    int status = 0;
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && text ? text : name);
    std::free(text);
    return out;
}

// Booleans, integers and doubles keep their JSON type and maps recurse key by key. Every other
// type, lists and unsigned integers included, goes through toString.
nlohmann::json toJson(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QVariantMap: {
        nlohmann::json out = nlohmann::json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[it.key().toStdString()] = toJson(it.value());
        return out;
    }
    default: return value.toString().toStdString();
    }
}

}  // namespace

// For a path "/sub/42/", the trailing slash is chopped, the project is "42", and the endpoint path
// becomes "/sub/api/42/envelope/". A path with no last segment, such as "/", gives nullopt. Any
// secret after the user name is dropped; only the user name is kept, as the key.
std::optional<SentryDsn> SentryDsn::parse(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty())
        return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return std::nullopt;
    SentryDsn dsn;
    dsn.publicKey = url.userName();
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    // port() is -1 when the DSN has no port, which leaves the endpoint without an explicit one.
    endpoint.setPort(url.port());
    endpoint.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    dsn.envelopeUrl = endpoint;
    return dsn;
}

QByteArray SentryDsn::authHeader(const QString &clientName) const {
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2")
        .arg(clientName, publicKey).toUtf8();
}

ErrorDescription describeError(std::exception_ptr error) {
    if (!error)
        return {QStringLiteral("UnknownError"), QStringLiteral("no error given")};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return {type ? demangle(type->name()) : QStringLiteral("UnknownError"),
                QStringLiteral("a non-standard exception was thrown")};
    }
}

ErrorReporter::ErrorReporter(ReporterOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_dsn(SentryDsn::parse(m_options.dsn)),
      m_network(new QNetworkAccessManager(this)) {
    // An empty DSN is the local-only mode and is not warned about; only a non-empty one that fails
    // to parse is.
    if (!m_options.dsn.isEmpty() && !m_dsn)
        qCWarning(lcErrors) << "the error-reporting address is not a valid DSN; reports stay local";
    m_options.spoolDir.mkpath(QStringLiteral("."));
}

ErrorReporter::~ErrorReporter() = default;

// Counts only "*.envelope" files, the names that spool writes.
int ErrorReporter::pendingCount() const {
    return static_cast<int>(m_options.spoolDir.entryList({QStringLiteral("*.envelope")}, QDir::Files).size());
}

// The stack is captured at this call, since an exception_ptr carries none of its own.
void ErrorReporter::report(std::exception_ptr error, const QVariantMap &hint) {
    const ErrorDescription what = describeError(error);
    reportMessage(what.type, what.message, hint, captureStack(1));
}

void ErrorReporter::reportMessage(const QString &type, const QString &message, const QVariantMap &hint,
                                  QList<StackFrame> stack) {
    qCWarning(lcErrors).noquote() << "error:" << type << message;
    // generateDouble is in [0, 1), so a rate of 1.0 keeps every report, 0.25 keeps about a
    // quarter, and 0 drops all. The log line above is written either way.
    if (QRandomGenerator::global()->generateDouble() >= m_options.sampleRate)
        return;
    // Sending reads the file written here, so a report whose send fails is still on disk. With no
    // valid DSN the file just waits in the spool.
    const QString path = spool(type, message, hint, stack, false);
    if (!path.isEmpty() && m_dsn)
        runDetached(send(path));
}

QString ErrorReporter::spool(const QString &type, const QString &message, const QVariantMap &hint,
                             const QList<StackFrame> &stack, bool fatal) {
    // The id is both the file name and the value that delivered() later emits, recovered through
    // completeBaseName. Id128 gives 32 hex digits with no braces or dashes.
    const QString eventId = QUuid::createUuid().toString(QUuid::Id128);
    nlohmann::json frames = nlohmann::json::array();
    // Sentry lists frames outermost first.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        frames.push_back({{"function", it->function.isEmpty() ? "<unknown>" : it->function.toStdString()},
                          {"package", it->module.toStdString()},
                          {"instruction_addr", QStringLiteral("0x%1").arg(it->address, 0, 16).toStdString()}});
    nlohmann::json extra = toJson(hint);
    // Each hint value is also sent as a tag in its string form, while "extra" keeps the typed
    // JSON.
    nlohmann::json tags = nlohmann::json::object();
    for (auto it = hint.cbegin(); it != hint.cend(); ++it)
        tags[it.key().toStdString()] = it.value().toString().toStdString();
    const nlohmann::json event{
        {"event_id", eventId.toStdString()},
        {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
        {"platform", "native"},
        {"level", fatal ? "fatal" : "error"},
        {"release", m_options.release.toStdString()},
        {"environment", m_options.environment.toStdString()},
        {"contexts", {{"os", {{"name", QSysInfo::productType().toStdString()},
                              {"version", QSysInfo::productVersion().toStdString()}}}}},
        {"tags", tags},
        {"extra", extra},
        {"exception", {{"values", nlohmann::json::array({{{"type", type.toStdString()},
                                                           {"value", message.toStdString()},
                                                           {"mechanism", {{"type", fatal ? "terminate" : "generic"},
                                                                          {"handled", !fatal}}},
                                                           {"stacktrace", {{"frames", frames}}}}})}}}};
    const std::string payload = event.dump();
    const nlohmann::json header{{"event_id", eventId.toStdString()},
                                {"sent_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
    // The item length is payload.size(), the byte count of the UTF-8 JSON, as the envelope's
    // newline-separated header, item and payload layout needs.
    const nlohmann::json item{{"type", "event"}, {"length", payload.size()}};
    const QString path = m_options.spoolDir.filePath(eventId + QStringLiteral(".envelope"));
    QFile file(path);
    // An empty path tells reportMessage not to send.
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcErrors) << "cannot keep the error report:" << file.errorString();
        return {};
    }
    file.write(QByteArray::fromStdString(header.dump() + "\n" + item.dump() + "\n" + payload + "\n"));
    return path;
}

// The path is taken by value because the coroutine runs past its caller. A reply with no HTTP
// status (offline or timed out gives 0), a 5xx or a 429 leaves the file for a later flush.
QCoro::Task<> ErrorReporter::send(QString path) {
    QFile file(path);
    if (!m_dsn || !file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray body = file.readAll();
    file.close();
    QNetworkRequest request(m_dsn->envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", m_dsn->authHeader(QLatin1String(kClient)));
    request.setTransferTimeout(15000);
    // Taken before the await because the reporter may be destroyed while the request is in flight.
    QPointer<ErrorReporter> self(this);
    QNetworkReply *reply = co_await m_network->post(request, body);
    reply->deleteLater();
    if (!self)
        co_return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        QFile::remove(path);
        emit delivered(QFileInfo(path).completeBaseName());
    } else if (status >= 400 && status < 500 && status != 429) {
        // The sink refused this report for good; keeping it would resend it forever.
        qCWarning(lcErrors) << "error report refused with HTTP status" << status;
        QFile::remove(path);
    }
}

// There is no sampling and no sending here; the event gets level "fatal" and mechanism "terminate"
// with handled false.
void ErrorReporter::recordFatal(const QString &type, const QString &message, const QList<StackFrame> &stack) {
    spool(type, message, {}, stack, true);
}

QCoro::Task<> ErrorReporter::flush() {
    // QDir::Time sorts newest first, and each send is awaited before the next starts.
    const QStringList files = m_options.spoolDir.entryList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Time);
    for (const QString &name : files)
        co_await send(m_options.spoolDir.filePath(name));
}

void reportError(ErrorReporter *reporter, std::exception_ptr error, const QVariantMap &hint) {
    if (reporter) {
        reporter->report(error, hint);
        return;
    }
    const ErrorDescription what = describeError(error);
    qCWarning(lcErrors).noquote() << "unreported error:" << what.type << what.message;
}

// The previous route is kept in a QPointer, so if that reporter is destroyed meanwhile, null is
// restored. Routes must end in the reverse order of their creation.
UnhandledFailureRoute::UnhandledFailureRoute(ErrorReporter *reporter) : m_previous(g_unhandledRoute) {
    g_unhandledRoute = reporter;
}

UnhandledFailureRoute::~UnhandledFailureRoute() {
    g_unhandledRoute = m_previous;
}

void reportUnhandled(std::exception_ptr error) {
    reportError(g_unhandledRoute, error);
}

// The wrapper catches whatever the task throws and hands it to reportUnhandled, so the failure
// reaches the current route instead of being lost in a coroutine nobody awaits.
void runDetached(QCoro::Task<> task) {
    [](QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            reportUnhandled(std::current_exception());
        }
    }(std::move(task));
}

namespace {
std::terminate_handler g_previousTerminate = nullptr;

// The static flag stops a terminate raised while the report is being written from reporting again.
// After the report, the earlier handler runs, and abort covers the case where there is none or it
// returns. current_exception is non-null when terminate came from an uncaught exception.
[[noreturn]] void onTerminate() {
    static bool entered = false;
    if (!entered) {
        entered = true;
        if (ErrorReporter *reporter = g_unhandledRoute) {
            ErrorDescription what{QStringLiteral("std::terminate"), QStringLiteral("the program was terminated")};
            if (std::exception_ptr current = std::current_exception())
                what = describeError(current);
            // Kept on disk only: the event loop cannot run here. The next start sends it.
            reporter->recordFatal(what.type, what.message, captureStack(1));
        }
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}
}  // namespace

void installTerminateHandler() {
    // The handler replaced here is called after the fatal report, so this belongs in one place at
    // startup.
    g_previousTerminate = std::set_terminate(onTerminate);
}

}  // namespace platform
