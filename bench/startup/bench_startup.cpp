// Measures how long Korvi takes from process start to its main page drawn with a restored
// sign-in, and its resident memory then. Runs under bench/startup/run.sh.

#include "devserver_fixture.h"
#include "keychain_secure_store.h"
#include "devserver_sign_in.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// With 7 runs, the median is the 4th of the sorted samples.
constexpr int kRuns = 7;

struct Sample {
    qint64 drawnMs = -1;   // reported by the program: since its own process start
    qint64 wallMs = -1;    // measured here: from spawn to the report
    qint64 rssKiB = -1;
};

// Starts the program with the config and --report-startup, then parses the one report line from
// its standard output.
Sample runOnce(const QString &korvi, const QString &configPath) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer wall;
    wall.start();
    process.start(korvi, {QStringLiteral("--config"), configPath, QStringLiteral("--report-startup")});
    Sample sample;
    // After 60 s the process is killed and a sample with every field at -1 comes back.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return sample;
    }
    // Read after waitForFinished, so this spans spawn to process exit.
    sample.wallMs = wall.elapsed();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("startup home_drawn_ms=(\\d+) rss_kib=(\\d+)"));
    const auto match = re.match(out);
    if (!match.hasMatch()) {
        std::fprintf(stderr, "no start-up report; output:\n%s\n%s\n", qPrintable(out),
                     process.readAllStandardError().constData());
        // A default Sample has drawnMs -1, which main treats as a failed run.
        return {};
    }
    sample.drawnMs = match.captured(1).toLongLong();
    sample.rssKiB = match.captured(2).toLongLong();
    return sample;
}

qint64 median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    // Sorted index size / 2: index 3 of 7, or the upper of the two middles for an even count. An
    // empty list gives -1.
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup KORVI SCRATCH_DIR\n");
        return 2;
    }
    const QString korvi = QString::fromLocal8Bit(argv[1]);
    const QString scratch = QString::fromLocal8Bit(argv[2]);

    // The devserver gets the demo seed and keeps its data in the scratch folder.
    DevServerFixture server({QStringLiteral("--seed"), QStringLiteral("demo"), QStringLiteral("--data"),
                             scratch + QStringLiteral("/devserver.sqlite")});
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "devserver: %s\n", qPrintable(error));
        return 1;
    }

    // The sign-in the program restores, kept in the keyring as the login leaves it.
    platform::KeychainSecureStore store(QStringLiteral("Korvi-bench"));
    if (!QCoro::waitFor(store.probe())) {
        std::fprintf(stderr, "no keyring on this session bus\n");
        return 1;
    }
    // Stored before any run, so every run finds a sign-in to restore.
    if (!storeSignIn(server, store, QStringLiteral("alice"))) {
        std::fprintf(stderr, "the account server refused alice\n");
        return 1;
    }

    const QString configPath = scratch + QStringLiteral("/korvi.json");
    QFile config(configPath);
    config.open(QIODevice::WriteOnly);
    // The devserver's base URL serves every endpoint, and an empty updater program is written.
    config.write(QStringLiteral(R"({"account_server": "%1", "chat_url": "%1", "feed_url": "%1/api/",
 "stream_api_key": "%2", "keyring_service": "Korvi-bench", "updater_program": ""})")
                     .arg(server.baseUrl(), server.apiKey()).toUtf8());
    config.close();

    // This run's sample is discarded.
    runOnce(korvi, configPath);  // warm the file cache and the offline store once
    QList<qint64> drawn, wall, rss;
    for (int i = 0; i < kRuns; ++i) {
        const Sample s = runOnce(korvi, configPath);
        // Any failed run ends the benchmark with status 1 and no summary.
        if (s.drawnMs < 0)
            return 1;
        drawn << s.drawnMs;
        wall << s.wallMs;
        rss << s.rssKiB;
        std::printf("run %d: main page drawn %lld ms after process start (%lld ms wall), rss %lld KiB\n", i + 1,
                    s.drawnMs, s.wallMs, s.rssKiB);
    }
    std::printf("median of %d runs: main page drawn %lld ms after process start, %lld ms wall; rss %.1f MiB\n",
                kRuns, median(drawn), median(wall), median(rss) / 1024.0);
    return 0;
}
