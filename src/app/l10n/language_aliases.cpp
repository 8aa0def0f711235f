/*
 * Maps old, three-letter and otherwise deprecated language codes to the codes that replace them,
 * so that AppLocalizations::languageOf can treat "iw" as "he" and "zho" as "zh". The table is a
 * constant array searched by binary search, so its order by strcmp is what makes lookups work; an
 * entry out of order can be missed silently. Only replaceDeprecatedLanguage is visible outside
 * this file. It applies a single replacement and does not look the result up again.
 */
#include "language_aliases.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace l10n {

namespace {

// Both members point at string literals, so the table needs no allocation and is fully constant.
struct LanguageAlias {
    // The lower-case subtag being looked up, and the key the array is sorted on. strcmp compares
    // it byte by byte, so "in" sorts before "ina" and "mo" before "mof".
    const char *code;
    // Only a language subtag, with no script or region, since callers compare only the language.
    const char *replacement;
};

// CLDR's language aliases (supplemental metadata, "languageAlias", as of CLDR 42) whose
// type is a single language subtag: deprecated codes, overlong three-letter codes,
// bibliographic codes, macrolanguage encompassed codes and legacy codes. Where CLDR's
// replacement also names a script or region ("sh" -> "sr_Latn"), only its language is
// kept, since only the language is looked up. Sorted by code.
constexpr LanguageAlias kAliases[] = {
    {"aam", "aas"}, {"aar", "aa"}, {"abk", "ab"}, {"adp", "dz"}, {"afr", "af"}, {"agp", "apf"},
    {"ais", "ami"}, {"ajt", "aeb"}, {"aju", "jrb"}, {"aka", "ak"}, {"alb", "sq"}, {"als", "sq"},
    {"amh", "am"}, {"ara", "ar"}, {"arb", "ar"}, {"arg", "an"}, {"arm", "hy"}, {"asd", "snz"},
    {"asm", "as"}, {"aue", "ktz"}, {"ava", "av"}, {"ave", "ae"}, {"aym", "ay"}, {"ayr", "ay"},
    {"ayx", "nun"}, {"aze", "az"}, {"azj", "az"}, {"bak", "ba"}, {"bam", "bm"}, {"baq", "eu"},
    {"baz", "nvo"}, {"bcc", "bal"}, {"bcl", "bik"}, {"bel", "be"}, {"ben", "bn"}, {"bgm", "bcg"},
    {"bh", "bho"}, {"bhk", "fbl"}, {"bic", "bir"}, {"bih", "bho"}, {"bis", "bi"}, {"bjd", "drl"},
    {"bjq", "bzc"}, {"bkb", "ebk"}, {"blg", "iba"}, {"bod", "bo"}, {"bos", "bs"}, {"bre", "br"},
    {"btb", "beb"}, {"bul", "bg"}, {"bur", "my"}, {"bxk", "luy"}, {"bxr", "bua"}, {"cat", "ca"},
    {"ccq", "rki"}, {"ces", "cs"}, {"cha", "ch"}, {"che", "ce"}, {"chi", "zh"}, {"chu", "cu"},
    {"chv", "cv"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cld", "syr"}, {"cmk", "xch"}, {"cmn", "zh"},
    {"cnr", "sr"}, {"cor", "kw"}, {"cos", "co"}, {"coy", "pij"}, {"cqu", "quh"}, {"cre", "cr"},
    {"cwd", "cr"}, {"cym", "cy"}, {"cze", "cs"}, {"daf", "dnj"}, {"dan", "da"}, {"dap", "njz"},
    {"deu", "de"}, {"dgo", "doi"}, {"dhd", "mwr"}, {"dik", "din"}, {"diq", "zza"}, {"dit", "dif"},
    {"div", "dv"}, {"djl", "dze"}, {"dkl", "aqd"}, {"drh", "mn"}, {"drr", "kzk"}, {"drw", "fa"},
    {"dud", "uth"}, {"duj", "dwu"}, {"dut", "nl"}, {"dwl", "dbt"}, {"dzo", "dz"}, {"ekk", "et"},
    {"ell", "el"}, {"elp", "amq"}, {"emk", "man"}, {"eng", "en"}, {"epo", "eo"}, {"esk", "ik"},
    {"est", "et"}, {"eus", "eu"}, {"ewe", "ee"}, {"fao", "fo"}, {"fas", "fa"}, {"fat", "ak"},
    {"fij", "fj"}, {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"}, {"fry", "fy"}, {"fuc", "ff"},
    {"ful", "ff"}, {"gav", "dev"}, {"gaz", "om"}, {"gbc", "wny"}, {"gbo", "grb"}, {"geo", "ka"},
    {"ger", "de"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"ggo", "esg"}, {"ggr", "gtu"}, {"gio", "aou"},
    {"gla", "gd"}, {"gle", "ga"}, {"glg", "gl"}, {"gli", "kzk"}, {"glv", "gv"}, {"gno", "gon"},
    {"gre", "el"}, {"grn", "gn"}, {"gti", "nyc"}, {"gug", "gn"}, {"guj", "gu"}, {"guv", "duz"},
    {"gya", "gba"}, {"hat", "ht"}, {"hau", "ha"}, {"hbs", "sr"}, {"hdn", "hai"}, {"hea", "hmn"},
    {"heb", "he"}, {"her", "hz"}, {"him", "srx"}, {"hin", "hi"}, {"hmo", "ho"}, {"hrr", "jal"},
    {"hrv", "hr"}, {"hun", "hu"}, {"hye", "hy"}, {"ibi", "opa"}, {"ibo", "ig"}, {"ice", "is"},
    {"ido", "io"}, {"iii", "ii"}, {"ike", "iu"}, {"iku", "iu"}, {"ile", "ie"}, {"ill", "ilm"},
    {"ilw", "gal"}, {"in", "id"}, {"ina", "ia"}, {"ind", "id"}, {"ipk", "ik"}, {"isl", "is"},
    {"ita", "it"}, {"iw", "he"}, {"izi", "eza"}, {"jar", "jgk"}, {"jav", "jv"}, {"jeg", "oyb"},
    {"ji", "yi"}, {"jpn", "ja"}, {"jw", "jv"}, {"kal", "kl"}, {"kan", "kn"}, {"kas", "ks"},
    {"kat", "ka"}, {"kau", "kr"}, {"kaz", "kk"}, {"kdv", "zkd"}, {"kgc", "tdf"}, {"kgd", "ncq"},
    {"kgh", "kml"}, {"khk", "mn"}, {"khm", "km"}, {"kik", "ki"}, {"kin", "rw"}, {"kir", "ky"},
    {"kmr", "ku"}, {"knc", "kr"}, {"kng", "kg"}, {"knn", "kok"}, {"koj", "kwv"}, {"kom", "kv"},
    {"kon", "kg"}, {"kor", "ko"}, {"kpp", "jkm"}, {"kpv", "kv"}, {"krm", "bmf"}, {"ktr", "dtp"},
    {"kua", "kj"}, {"kur", "ku"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"}, {"kxl", "kru"},
    {"kzh", "dgl"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lak", "ksp"}, {"lao", "lo"}, {"lat", "la"},
    {"lav", "lv"}, {"lbk", "bnc"}, {"leg", "enl"}, {"lii", "raq"}, {"lim", "li"}, {"lin", "ln"},
    {"lit", "lt"}, {"llo", "ngt"}, {"lmm", "rmx"}, {"ltz", "lb"}, {"lub", "lu"}, {"lug", "lg"},
    {"lvs", "lv"}, {"mac", "mk"}, {"mah", "mh"}, {"mal", "ml"}, {"mao", "mi"}, {"mar", "mr"},
    {"may", "ms"}, {"meg", "cir"}, {"mgx", "jbk"}, {"mhr", "chm"}, {"mkd", "mk"}, {"mlg", "mg"},
    {"mlt", "mt"}, {"mnk", "man"}, {"mnt", "wnn"}, {"mo", "ro"}, {"mof", "xnt"}, {"mol", "ro"},
    {"mon", "mn"}, {"mri", "mi"}, {"msa", "ms"}, {"mst", "mry"}, {"mup", "raj"}, {"mwd", "dmw"},
    {"mwj", "vaj"}, {"mya", "my"}, {"myd", "aog"}, {"myt", "mry"}, {"nad", "xny"}, {"nau", "na"},
    {"nav", "nv"}, {"nbf", "nru"}, {"nbl", "nr"}, {"nbx", "ekc"}, {"ncp", "kdz"}, {"nde", "nd"},
    {"ndo", "ng"}, {"nep", "ne"}, {"nld", "nl"}, {"nln", "azd"}, {"nlr", "nrk"}, {"nno", "nn"},
    {"nns", "nbr"}, {"nnx", "ngv"}, {"nob", "nb"}, {"noo", "dtd"}, {"nor", "no"}, {"npi", "ne"},
    {"nts", "pij"}, {"nxu", "bpp"}, {"nya", "ny"}, {"oci", "oc"}, {"ojg", "oj"}, {"oji", "oj"},
    {"ori", "or"}, {"orm", "om"}, {"ory", "or"}, {"oss", "os"}, {"oun", "vaj"}, {"pan", "pa"},
    {"pat", "kxr"}, {"pbu", "ps"}, {"pcr", "adx"}, {"per", "fa"}, {"pes", "fa"}, {"pli", "pi"},
    {"plt", "mg"}, {"pmc", "huw"}, {"pmu", "phr"}, {"pnb", "lah"}, {"pol", "pl"}, {"por", "pt"},
    {"ppa", "bfy"}, {"ppr", "lcq"}, {"prs", "fa"}, {"pry", "prt"}, {"pus", "ps"}, {"puz", "pub"},
    {"que", "qu"}, {"quz", "qu"}, {"rmr", "emx"}, {"rmy", "rom"}, {"roh", "rm"}, {"ron", "ro"},
    {"rum", "ro"}, {"run", "rn"}, {"rus", "ru"}, {"sag", "sg"}, {"san", "sa"}, {"sap", "aqt"},
    {"sca", "hle"}, {"scc", "sr"}, {"scr", "hr"}, {"sgl", "isk"}, {"sh", "sr"}, {"sin", "si"},
    {"skk", "oyb"}, {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"}, {"smd", "kmb"}, {"sme", "se"},
    {"smo", "sm"}, {"sna", "sn"}, {"snb", "iba"}, {"snd", "sd"}, {"som", "so"}, {"sot", "st"},
    {"spa", "es"}, {"spy", "kln"}, {"sqi", "sq"}, {"src", "sc"}, {"srd", "sc"}, {"srp", "sr"},
    {"ssw", "ss"}, {"sul", "sgd"}, {"sum", "ulw"}, {"sun", "su"}, {"swa", "sw"}, {"swc", "sw"},
    {"swe", "sv"}, {"swh", "sw"}, {"tah", "ty"}, {"tam", "ta"}, {"tat", "tt"}, {"tdu", "dtp"},
    {"tel", "te"}, {"tgg", "bjp"}, {"tgk", "tg"}, {"tgl", "fil"}, {"tha", "th"}, {"thc", "tpo"},
    {"thw", "ola"}, {"thx", "oyb"}, {"tib", "bo"}, {"tid", "itd"}, {"tie", "ras"}, {"tir", "ti"},
    {"tkk", "twm"}, {"tl", "fil"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "fa"},
    {"ton", "to"}, {"tsf", "taj"}, {"tsn", "tn"}, {"tso", "ts"}, {"ttq", "tmh"}, {"tuk", "tk"},
    {"tur", "tr"}, {"tw", "ak"}, {"twi", "ak"}, {"uig", "ug"}, {"ukr", "uk"}, {"umu", "del"},
    {"unp", "wro"}, {"uok", "ema"}, {"urd", "ur"}, {"uzb", "uz"}, {"uzn", "uz"}, {"ven", "ve"},
    {"vie", "vi"}, {"vol", "vo"}, {"wel", "cy"}, {"wgw", "wgb"}, {"wit", "nol"}, {"wiw", "nwo"},
    {"wln", "wa"}, {"wol", "wo"}, {"xba", "cax"}, {"xho", "xh"}, {"xia", "acn"}, {"xkh", "waw"},
    {"xpe", "kpe"}, {"xrq", "dmw"}, {"xsj", "suj"}, {"xsl", "den"}, {"ybd", "rki"}, {"ydd", "yi"},
    {"yen", "ynq"}, {"yid", "yi"}, {"yiy", "yrm"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yor", "yo"},
    {"yos", "zom"}, {"yuu", "yug"}, {"zai", "zap"}, {"zha", "za"}, {"zho", "zh"}, {"zir", "scv"},
    {"zsm", "ms"}, {"zul", "zu"}, {"zyb", "za"},
};

}  // namespace

// Returns the replacement on an exact, case-sensitive match, and otherwise returns the input
// unchanged. Callers are expected to pass lower-case codes, as languageOf does.
QString replaceDeprecatedLanguage(const QString &code) {
    // The table holds plain char strings, so the code is turned into Latin-1 bytes. A character
    // outside Latin-1 becomes a byte that no entry holds, so such a code never matches, and an
    // empty code matches nothing either.
    const QByteArray latin1 = code.toLatin1();
    const auto *end = std::end(kAliases);
    // lower_bound calls the comparator as (element, searched value), which is why the lambda takes
    // a LanguageAlias first and a raw string second. The comparator must order entries exactly as
    // the array is sorted.
    const auto *it = std::lower_bound(std::begin(kAliases), end, latin1.constData(),
                                      [](const LanguageAlias &alias, const char *wanted) {
                                          return std::strcmp(alias.code, wanted) < 0;
                                      });
    // lower_bound gives the first entry not less than the code, which for an absent code is only
    // where it would go. "en" lands on "eng", fails the equality test and is returned as is, while
    // "iw" lands on its own entry and gives "he". The end check covers codes past the last entry,
    // such as "zz".
    if (it != end && latin1 == it->code)
        return QString::fromLatin1(it->replacement);
    // The original QString is returned rather than the Latin-1 copy, so any character lost in that
    // conversion is kept.
    return code;
}

}  // namespace l10n
