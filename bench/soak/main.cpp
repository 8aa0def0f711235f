// The chat kit through socket drops: two members of one channel exchange numbered
// messages against a devserver of its own while it drops their sockets in every way it
// can; then each member's channel state and offline store, and the service, must hold
// every message exactly once and in order. Prints the figures; exits 1 when anything
// was lost, duplicated or out of order, or a member did not come back.
//
//   bench_soak [--drops N] [--seed S] [--quiet]

#include "devserver_fixture.h"
#include "soak_run.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

SideLogin signIn(DevServerFixture &server, const QString &username) {
    const auto record = server.login(username);
    SideLogin login;
    login.name = username;
    if (record.is_object() && record.contains("userId") && record.contains("cT")) {
        login.userId = QString::number(record["userId"].get<qint64>());
        login.token = QString::fromStdString(record["cT"].get<std::string>());
    }
    return login;
}

QCoro::Task<> runSoak(Soak &soak, int &status) {
    try {
        const SoakReport report = co_await soak.run();
        std::fputs(report.text().toUtf8().constData(), stdout);
        status = report.passed() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the soak stopped: %s\n", e.what());
        status = 2;
    }
    std::fflush(stdout);
    QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dropsOpt(QStringLiteral("drops"), QStringLiteral("Socket drops to survive."),
                                      QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the fault sequence."),
                                     QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("Clients log only severe problems."));
    parser.addOptions({dropsOpt, seedOpt, quietOpt});
    parser.process(app);

    if (qEnvironmentVariableIsEmpty("KORVI_DEVSERVER"))
        qputenv("KORVI_DEVSERVER", KORVI_DEVSERVER_PATH);
    DevServerFixture server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "the devserver did not start: %s\n", qPrintable(error));
        return 2;
    }
    const SideLogin alice = signIn(server, QStringLiteral("alice"));
    const SideLogin bob = signIn(server, QStringLiteral("bob"));
    if (alice.userId.isEmpty() || bob.userId.isEmpty()) {
        std::fprintf(stderr, "signing in the demo members failed\n");
        return 2;
    }

    SoakSettings settings;
    settings.drops = std::max(1, parser.value(dropsOpt).toInt());
    settings.seed = parser.value(seedOpt).toUInt();
    settings.quiet = parser.isSet(quietOpt);
    Soak soak(settings, QUrl(server.baseUrl()), server.apiKey(), alice, bob);
    int status = 2;
    QCoro::Task<> running = runSoak(soak, status);
    const int loopStatus = app.exec();
    return loopStatus == 0 ? status : loopStatus;
}
