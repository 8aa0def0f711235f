// korvi-devserver: a local stand-in for the account server, the Stream chat and feed
// services, the advertisement file and the error-report sink, on one loopback port.

#include "accounts/accounts_module.h"
#include "chat/chat_module.h"
#include "context.h"
#include "feeds/feeds_module.h"
#include "request_log.h"
#include "services/services_module.h"
#include "util.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// stdout is flushed after each line, so a process reading through a pipe sees "listening on" and
// "ready" as soon as they are written.
void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Every start-up error leaves with exit status 2.
[[noreturn]] void fail(const QString &message) {
    std::fputs(qPrintable(QStringLiteral("korvi-devserver: ") + message + QLatin1Char('\n')), stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char **argv) {
    // Drawing the demo pictures needs a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvi-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for Korvi's outside services"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                               QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("SQLite file (in memory without it)."),
                               QStringLiteral("FILE"));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Fill an empty store: \"demo\", or \"bench\" (demo and a staff "
                                                              "timeline of 1,000 posts; \"bench:N\" for N)."),
                               QStringLiteral("NAME"));
    QCommandLineOption testOpt(QStringLiteral("test-endpoints"), QStringLiteral("Serve the test-only endpoints."));
    QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("JSON settings file."),
                                 QStringLiteral("FILE"));
    parser.addOptions({portOpt, dataOpt, seedOpt, testOpt, configOpt});
    parser.process(app);

    dev::DevConfig config;
    QString error;
    if (parser.isSet(configOpt) && !config.load(parser.value(configOpt), &error))
        fail(error);
    // "bench" means 1000 posts and "bench:N" reads N. Any other value starting with "bench" gives
    // 0, and the range check then rejects it. "bench:abc" is rejected through ok.
    const QString seed = parser.value(seedOpt);
    int benchPosts = 0;
    if (seed.startsWith(QLatin1String("bench"))) {
        bool ok = true;
        benchPosts = seed == QLatin1String("bench") ? 1000 : seed.startsWith(QLatin1String("bench:")) ? seed.mid(6).toInt(&ok) : 0;
        if (!ok || benchPosts < 1 || benchPosts > 100000)
            fail(QStringLiteral("seed \"%1\": the bench seed takes 1 to 100000 posts (\"bench:N\")").arg(seed));
    } else if (parser.isSet(seedOpt) && seed != QLatin1String("demo")) {
        fail(QStringLiteral("unknown seed \"%1\" (\"demo\", \"bench\" or \"bench:N\")").arg(seed));
    }
    bool portOk = false;
    // Port 0 lets the system choose a free port. The chosen port is visible only in the printed
    // base URL.
    const uint port = parser.value(portOpt).toUInt(&portOk);
    if (!portOk || port > 65535)
        fail(QStringLiteral("--port must be a number from 0 to 65535"));

    dev::Database db;
    if (!db.open(parser.value(dataOpt), &error))
        fail(QStringLiteral("cannot open the data store: ") + error);
    // A secret from the config file takes priority. Otherwise a random token is stored under
    // api_secret, so restarts on the same data file keep it, while an in-memory store makes a new
    // one on each run.
    QByteArray secret = config.apiSecret.toUtf8();
    if (secret.isEmpty()) {
        auto stored = db.setting(QStringLiteral("api_secret"));
        if (!stored) {
            stored = dev::randomToken(32);
            db.setSetting(QStringLiteral("api_secret"), *stored);
        }
        secret = stored->toUtf8();
    }

    dev::Server server;
    dev::HttpLimits limits = config.http;
    // The body limit from the config replaces whatever maxBodyBytes the http limits held.
    limits.maxBodyBytes = config.maxBodyBytes;
    server.setLimits(limits);
    dev::Hub hub;
    // Every module keeps this Context, and through it the server, store, config and hub, so all of
    // these must outlive the modules.
    dev::Context context{server, db, config, hub, parser.isSet(testOpt), secret};

    // Registered first, so that it sees every request before fault injection or handlers.
    std::unique_ptr<dev::RequestLog> requestLog;
    if (context.testEndpoints)
        requestLog = std::make_unique<dev::RequestLog>(server);

    std::unique_ptr<dev::AccountsModule> accounts;
    dev::ServicesModule *sink = nullptr;
    dev::FeedsModule *feeds = nullptr;
    std::vector<std::unique_ptr<dev::Module>> services;
    // A module constructor that throws stops start-up through fail.
    try {
        accounts = std::make_unique<dev::AccountsModule>(context);
        services.push_back(std::make_unique<dev::ServicesModule>(context));
        // The static_cast holds because the element just pushed has that type. The same holds for
        // feeds below.
        sink = static_cast<dev::ServicesModule *>(services.back().get());
        services.push_back(std::make_unique<dev::ChatModule>(context));
        services.push_back(std::make_unique<dev::FeedsModule>(context));
        feeds = static_cast<dev::FeedsModule *>(services.back().get());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }

    // Listening starts only after every module has registered its routes.
    if (!server.listenLoopback(static_cast<quint16>(port)))
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    say(QStringLiteral("listening on ") + server.baseUrl());
    say(QStringLiteral("api key ") + config.apiKey);
    say(QStringLiteral("sentry dsn ") + sink->sentryDsn());

    if (parser.isSet(seedOpt)) {
        // Accounts are seeded first. Every service then receives the same list, and the bench
        // posts come last, after the demo posts.
        const QList<dev::AccountInfo> made = accounts->seedDemoAccounts();
        for (auto &service : services)
            service->seedDemo(made);
        if (benchPosts > 0)
            feeds->seedBench(made, benchPosts);
        for (const dev::AccountInfo &a : made)
            say(QStringLiteral("demo user %1 %2 %3").arg(a.username, a.password, a.role));
    }
    say(QStringLiteral("ready"));
    // Requests are served from the event loop until the process exits.
    return app.exec();
}
