/*
 * Builds the English and Chinese text tables once, on first use, and answers text lookups from
 * them. The constructor reduces the requested code with languageOf and falls back to "en" for
 * anything outside languages(). It then keeps a pointer to the matching static table, and text()
 * looks keys up there, falling back to the English table. The QML singleton prefers a table the
 * program stored on the engine with provide() over a fresh one for the system locale.
 */
#include "app_localizations.h"

#include "language_aliases.h"
#include "localized_texts.h"
#include "util/engine_objects.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace {

QHash<QByteArray, QString> makeTable(std::span<const l10n::LocalizedText> texts) {
    QHash<QByteArray, QString> table;
    table.reserve(qsizetype(texts.size()));
    for (const l10n::LocalizedText &entry : texts)
        table.insert(QByteArray(entry.key), QString::fromUtf16(entry.text));
    return table;
}

const QHash<QByteArray, QString> &englishTable() {
    // A function-local static: built once, on the first call, and kept until exit, so pointers to
    // it never dangle.
    static const QHash<QByteArray, QString> table = makeTable(l10n::kEnglishTexts);
    return table;
}

const QHash<QByteArray, QString> &tableOf(const QString &language) {
    static const QHash<QByteArray, QString> chinese = makeTable(l10n::kChineseTexts);
    // Any language other than "zh" gets the English table.
    return language == QLatin1String("zh") ? chinese : englishTable();
}

// A language missing from the table is a programming error; English stands in.
QString tableLanguage(const QString &languageCode) {
    const QString language = AppLocalizations::languageOf(languageCode);
    if (AppLocalizations::languages().contains(language))
        return language;
    // Aborts debug builds; release builds only warn and use English.
    Q_ASSERT_X(false, "AppLocalizations", "language not in the table");
    qWarning("AppLocalizations: no table for language \"%s\", using English", qPrintable(language));
    return QStringLiteral("en");
}

}  // namespace

// m_language is declared before m_texts, so tableOf already sees the resolved language.
AppLocalizations::AppLocalizations(const QString &languageCode, QObject *parent)
    : QObject(parent), m_language(tableLanguage(languageCode)), m_texts(&tableOf(m_language)) {}

QStringList AppLocalizations::languages() {
    return {QStringLiteral("en"), QStringLiteral("zh")};
}

QStringList AppLocalizations::applicationLanguages() {
    return {QStringLiteral("en")};
}

QString AppLocalizations::languageOf(const QString &localeName) {
    // Compiled once. section(separator, 0, 0) keeps the text before the first separator, so
    // "zh_Hans_CN" gives "zh".
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    return l10n::replaceDeprecatedLanguage(localeName.section(separator, 0, 0).toLower());
}

QString AppLocalizations::languageOf(const QLocale &locale) {
    return languageOf(QLocale::languageToCode(locale.language()));
}

bool AppLocalizations::isSupported(const QLocale &locale) {
    return languages().contains(languageOf(locale));
}

bool AppLocalizations::isSupported(const QString &localeName) {
    return languages().contains(languageOf(localeName));
}

std::unique_ptr<AppLocalizations> AppLocalizations::load(const QLocale &locale) {
    return std::make_unique<AppLocalizations>(languageOf(locale));
}

std::unique_ptr<AppLocalizations> AppLocalizations::load(const QString &localeName) {
    return std::make_unique<AppLocalizations>(languageOf(localeName));
}

QString AppLocalizations::resolveLanguage(const QLocale &system) {
    const QStringList declared = applicationLanguages();
    const QString wanted = languageOf(system);
    // applicationLanguages() holds only "en", so this returns "en" for every system locale.
    return declared.contains(wanted) ? wanted : declared.first();
}

std::unique_ptr<AppLocalizations> AppLocalizations::forSystem() {
    return std::make_unique<AppLocalizations>(resolveLanguage(QLocale()));
}

namespace {
// The engine property that holds the table the program provided.
constexpr const char *kEngineProperty = "korviAppLocalizations";
}  // namespace

void AppLocalizations::provide(QQmlEngine &engine, AppLocalizations *texts) {
    setEngineObject(engine, kEngineProperty, texts);
}

AppLocalizations *AppLocalizations::create(QQmlEngine *engine, QJSEngine *) {
    if (AppLocalizations *texts = engineObject<AppLocalizations>(engine, kEngineProperty))
        return texts;
    return forSystem().release();  // the engine owns it
}

const AppLocalizations *AppLocalizations::of(const QObject *qmlObject) {
    QQmlEngine *engine = qmlObject ? qmlEngine(qmlObject) : nullptr;
    if (!engine)
        return nullptr;
    return engine->singletonInstance<AppLocalizations *>(qmlTypeId("Korvi.App", 1, 0, "AppLocalizations"));
}

QString AppLocalizations::text(const char *key) const {
    // fromRawData wraps the caller's key without copying it for the lookup.
    const auto it = m_texts->constFind(QByteArray::fromRawData(key, qsizetype(qstrlen(key))));
    if (it != m_texts->constEnd())
        return *it;
    Q_ASSERT_X(false, "AppLocalizations::text", key);
    qWarning("AppLocalizations: no text \"%s\" in \"%s\"", key, qPrintable(m_language));
    // If English lacks the key too, the key itself comes back: a missing "foo" shows as "foo".
    return englishTable().value(QByteArray(key), QString::fromLatin1(key));
}
