/*
 * Checks ConfigReader, which is built over an already parsed JSON value and a file name that
 * prefixes every error it reports. Typed reads copy a present key's value into the caller's
 * variable and leave the variable untouched when the key is absent. finish() comes after all reads
 * and returns false once any error was gathered, including keys that no read asked for; errors()
 * lists the messages.
 */
#include "config_reader.h"

#include <QTest>

using platform::ConfigReader;

class ConfigReaderTest : public QObject {
    Q_OBJECT
private slots:
    void readsKnownKeysAndKeepsDefaults() {
        const auto json = nlohmann::json::parse(R"({"name":"x","count":3,"ratio":1,"on":true})");
        ConfigReader reader(json, QStringLiteral("c.json"));
        QString name = QStringLiteral("default"), missing = QStringLiteral("kept");
        qint64 count = 0;
        double ratio = 0;
        bool on = false;
        reader.text("name", name);
        reader.text("missing", missing);
        reader.integer("count", count);
        reader.real("ratio", ratio);  // a whole number is a valid real
        reader.boolean("on", on);
        QVERIFY2(reader.finish(), qPrintable(reader.errors().join(QLatin1Char('\n'))));
        QCOMPARE(name, QStringLiteral("x"));
        QCOMPARE(missing, QStringLiteral("kept"));
        QCOMPARE(count, 3);
        QCOMPARE(ratio, 1.0);
        QVERIFY(on);
    }

    void errorsNameTheKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // "nmae" is never read, so it counts as unknown; the same three reads run for every row.
        QTest::newRow("unknown key") << QByteArray(R"({"name":"x","nmae":"y"})") << QStringLiteral("c.json: unknown key \"nmae\"");
        QTest::newRow("text as number") << QByteArray(R"({"name":5})") << QStringLiteral("c.json: \"name\" must be a text");
        QTest::newRow("real as integer") << QByteArray(R"({"count":2.5})") << QStringLiteral("c.json: \"count\" must be a whole number");
        QTest::newRow("bool as text") << QByteArray(R"({"on":"yes"})") << QStringLiteral("c.json: \"on\" must be true or false");
        // A top-level array has no keys to read, and the error names the file rather than a key.
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << QStringLiteral("c.json: expected a JSON object");
    }
    void errorsNameTheKey() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto parsed = nlohmann::json::parse(json.toStdString());
        ConfigReader reader(parsed, QStringLiteral("c.json"));
        QString name;
        qint64 count = 0;
        bool on = false;
        reader.text("name", name);
        reader.integer("count", count);
        reader.boolean("on", on);
        QVERIFY(!reader.finish());
        // contains rather than equality, because a row may produce other messages next to the
        // expected one; on failure the joined list is printed.
        QVERIFY2(reader.errors().contains(expected), qPrintable(reader.errors().join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(ConfigReaderTest)
#include "tst_config_reader.moc"
