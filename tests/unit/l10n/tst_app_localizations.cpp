// The text table: texts by getter and key, every getter in both languages, language
// aliases, what is supported and loaded, and the English table that the application
// shows (from C++ and from QML) even on a Chinese system.

#include "app_localizations.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked QML plugin of the application module, so the components below can
// import that module without loading a plugin from disk.
Q_IMPORT_QML_PLUGIN(Korvi_AppPlugin)

namespace {

// The getters: every QString property that AppLocalizations itself declares.
QList<QMetaProperty> getterProperties() {
    // Starting at propertyOffset skips the properties inherited from QObject, and languageCode is
    // excluded because it is not a text, leaving only the text getters.
    const QMetaObject &meta = AppLocalizations::staticMetaObject;
    QList<QMetaProperty> out;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        if (QByteArray(meta.property(i).name()) != "languageCode")
            out << meta.property(i);
    return out;
}

}  // namespace

class AppLocalizationsTest : public QObject {
    Q_OBJECT

private slots:
    // Resets the default locale after each test, so the Chinese default set by
    // chineseSystemStillShowsEnglish does not carry over into later tests.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row gives a getter, the key that text() reads, and the English text. The rows cover
    // keys that differ from their getter in case, spelling or blanks, and exact punctuation and
    // line breaks, including a blank before a break and a trailing break.
    void englishTexts_data() {
        QTest::addColumn<QByteArray>("getter");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("login") << QByteArray("login") << QByteArray("login") << "Login";
        QTest::newRow("welcome") << QByteArray("welcomeToKorvi") << QByteArray("welcome_to_korvi") << "Welcome to Velmora";
        QTest::newRow("line break inside") << QByteArray("photosOrVideosWillAppearHere")
                                           << QByteArray("photos_or_videos_will_appear_here")
                                           << "Photos or videos sent in this chat will \nappear here";
        QTest::newRow("line break, no blank") << QByteArray("longPressMessage") << QByteArray("long_press_message")
                                              << "Long-press an important message and\nchoose";
        QTest::newRow("trailing line break") << QByteArray("clearCacheAreYouSure") << QByteArray("clear_cache_are_you_sure")
                                             << "Are you sure you want to clear local cache?\n";
        QTest::newRow("apostrophe") << QByteArray("operationCouldNotBeCompleted")
                                    << QByteArray("operation_could_not_be_completed")
                                    << "The operation couldn't be completed.";
        QTest::newRow("key in camel case") << QByteArray("userCenter") << QByteArray("userCenter") << "User Center";
        QTest::newRow("getter spelt differently") << QByteArray("onThePlatorm") << QByteArray("on_the_platform")
                                                  << "On the platform";
        QTest::newRow("key without blank") << QByteArray("removeShadowBanFromGroup")
                                           << QByteArray("remove_shadowban_from_group") << "Remove Shadow Ban From Group";
        // The getter is reachable through the property name "delete" even though that is a C++
        // keyword; from C++ it is called as deleteText.
        QTest::newRow("keyword getter") << QByteArray("delete") << QByteArray("delete") << "Delete";
        QTest::newRow("ok") << QByteArray("ok") << QByteArray("ok") << "OK";
        QTest::newRow("ellipsis") << QByteArray("reconnecting") << QByteArray("reconnecting") << "Reconnecting...";
        QTest::newRow("account deleted") << QByteArray("accountDeleted") << QByteArray("account_deleted")
                                         << "account has been deleted";
        QTest::newRow("auth error") << QByteArray("errorConnectingAuth") << QByteArray("error_connecting_auth")
                                    << "Error connecting auth server, retry";
    }
    void englishTexts() {
        QFETCH(QByteArray, getter);
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        // text() takes the key as a C string, while property() reads the getter through the
        // meta-object, as QML does.
        const AppLocalizations english(QStringLiteral("en"));
        QCOMPARE(english.text(key.constData()), text);
        QCOMPARE(english.property(getter.constData()).toString(), text);
    }

    // The C++ functions return the same English texts the keys hold, including deleteText, whose
    // property name is "delete".
    void cppGettersReadTheirKeys() {
        const AppLocalizations english(QStringLiteral("en"));
        QCOMPARE(english.deleteText(), QStringLiteral("Delete"));
        QCOMPARE(english.forgetPw(), QStringLiteral("Forget Password"));
        QCOMPARE(english.userTokenError(), QStringLiteral("Please enter the user token"));
    }

    void everyGetterHasTextInBothLanguages() {
        const AppLocalizations english(QStringLiteral("en"));
        const AppLocalizations chinese(QStringLiteral("zh"));
        const QList<QMetaProperty> getters = getterProperties();
        // The count pins the number of getters, so adding or removing one means updating this
        // number.
        QCOMPARE(getters.size(), 131);
        for (const QMetaProperty &getter : getters) {
            // Every getter must be a constant QString property; on failure QVERIFY2 prints the
            // getter's name.
            QVERIFY2(getter.isConstant() && getter.typeId() == QMetaType::QString, getter.name());
            const QString en = getter.read(&english).toString();
            const QString zh = getter.read(&chinese).toString();
            QVERIFY2(!en.trimmed().isEmpty(), getter.name());
            QVERIFY2(!zh.trimmed().isEmpty(), getter.name());
            // A key missing from the Chinese table would fall back to the English text.
            QVERIFY2(zh != en, getter.name());
        }
    }

    // Old and alternative language codes map to the current code whatever their case, region or
    // script, so "iw_IL" gives "he" and "ZH-Hant-TW" gives "zh". Current and unknown codes come
    // back unchanged.
    void languageAliases_data() {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("language");
        QTest::newRow("in") << "in" << "id";
        QTest::newRow("iw with region") << "iw_IL" << "he";
        QTest::newRow("ji") << "ji" << "yi";
        QTest::newRow("jw") << "jw" << "jv";
        QTest::newRow("mo") << "mo-MD" << "ro";
        QTest::newRow("aam") << "aam" << "aas";
        QTest::newRow("overlong eng") << "eng" << "en";
        QTest::newRow("macrolanguage cmn") << "cmn" << "zh";
        QTest::newRow("bibliographic chi") << "chi" << "zh";
        QTest::newRow("legacy sh keeps its language") << "sh" << "sr";
        QTest::newRow("tl") << "tl" << "fil";
        QTest::newRow("upper case and script") << "ZH-Hant-TW" << "zh";
        QTest::newRow("current code unchanged") << "de_DE" << "de";
        QTest::newRow("unknown code unchanged") << "qqq" << "qqq";
    }
    void languageAliases() {
        QFETCH(QString, localeName);
        QFETCH(QString, language);
        QCOMPARE(AppLocalizations::languageOf(localeName), language);
    }

    // English and Chinese count as supported in their plain, regional, script and three-letter
    // forms; other languages, the empty name and "C" do not.
    void isSupported_data() {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<bool>("supported");
        for (const char *name : {"en", "zh", "en_GB", "zh-Hans-CN", "eng", "zho", "chi", "cmn"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name : {"de", "iw", "fr_FR", "", "C"})
            QTest::newRow(*name ? name : "empty") << QString::fromLatin1(name) << false;
    }
    void isSupported() {
        QFETCH(QString, localeName);
        QFETCH(bool, supported);
        QCOMPARE(AppLocalizations::isSupported(localeName), supported);
    }

    void isSupportedForLocales() {
        QVERIFY(AppLocalizations::isSupported(QLocale(QLocale::Chinese, QLocale::Taiwan)));
        QVERIFY(AppLocalizations::isSupported(QLocale(QLocale::English, QLocale::UnitedKingdom)));
        QVERIFY(!AppLocalizations::isSupported(QLocale(QLocale::German, QLocale::Germany)));
        // languages() lists exactly two codes, English first.
        QCOMPARE(AppLocalizations::languages(), QStringList({"en", "zh"}));
    }

    // load resolves aliases before choosing a table, so "cmn" gives the Chinese table with
    // languageCode "zh", and a regional English locale gets the English table.
    void loadGivesTheLocalesTable() {
        const auto mandarin = AppLocalizations::load(QStringLiteral("cmn"));
        QCOMPARE(mandarin->languageCode(), QStringLiteral("zh"));
        QCOMPARE(mandarin->login(), QStringLiteral("登录"));
        const auto chinese = AppLocalizations::load(QLocale(QLocale::Chinese, QLocale::China));
        QCOMPARE(chinese->photosOrVideosWillAppearHere(), QStringLiteral("此聊天中发送的照片或视频将\n显示在这里"));
        QCOMPARE(AppLocalizations::load(QLocale(QLocale::English, QLocale::Australia))->login(), QStringLiteral("Login"));
    }

    // Even with the default locale set to China, resolveLanguage and forSystem choose English, and
    // so does the QML singleton created below.
    void chineseSystemStillShowsEnglish() {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QCOMPARE(AppLocalizations::resolveLanguage(QLocale()), QStringLiteral("en"));
        QCOMPARE(AppLocalizations::forSystem()->login(), QStringLiteral("Login"));

        QQmlEngine engine;
        // The module's QML files are looked up under the qrc:/qt/qml resource prefix.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Korvi.App\n"
                          "QtObject {\n"
                          "  property string language: AppLocalizations.languageCode\n"
                          "  property string login: AppLocalizations.login\n"
                          "  property string remove: AppLocalizations.delete\n"
                          "  property string hint: AppLocalizations.longPressMessage\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        // create() returns null on error, in which case errorString explains why; unique_ptr
        // deletes the object at the end of the test.
        std::unique_ptr<QObject> texts(component.create());
        QVERIFY2(texts, qPrintable(component.errorString()));
        QCOMPARE(texts->property("language").toString(), QStringLiteral("en"));
        QCOMPARE(texts->property("login").toString(), QStringLiteral("Login"));
        QCOMPARE(texts->property("remove").toString(), QStringLiteral("Delete"));
        QCOMPARE(texts->property("hint").toString(), QStringLiteral("Long-press an important message and\nchoose"));
    }

    // The views of an engine see the table the program gave that engine, and so do the
    // objects they make; another engine keeps its own.
    void engineSeesTheTableItWasGiven() {
        // chinese is declared before both engines, so it is destroyed after them and outlives
        // every use through provide.
        const auto chinese = AppLocalizations::load(QStringLiteral("zh"));
        QQmlEngine given;
        given.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // provide gives this table to this engine only, so the second engine keeps its own English
        // table.
        AppLocalizations::provide(given, chinese.get());
        QQmlEngine own;
        own.addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QByteArray qml = "import QtQml\nimport Korvi.App\nQtObject { property string login: AppLocalizations.login }\n";
        // The same QML runs on both engines, so any difference in the result comes from the table
        // each engine was given.
        for (QQmlEngine *engine : {&given, &own}) {
            QQmlComponent component(engine);
            component.setData(qml, QUrl(QStringLiteral("qrc:/given.qml")));
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            const bool isGiven = engine == &given;
            QCOMPARE(object->property("login").toString(), isGiven ? QStringLiteral("登录") : QStringLiteral("Login"));
            // of() finds the table from any object the engine created; for the engine that was not
            // given one, it is a table other than chinese.
            const AppLocalizations *seen = AppLocalizations::of(object.get());
            QVERIFY(seen);
            QCOMPARE(seen == chinese.get(), isGiven);
        }
        QObject outsideQml;
        // An object not created by a QML engine has no table, so of() returns null.
        QVERIFY(!AppLocalizations::of(&outsideQml));
    }
};

QTEST_MAIN(AppLocalizationsTest)
#include "tst_app_localizations.moc"
