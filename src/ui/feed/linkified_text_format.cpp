/*
 * Turns plain post text into escaped rich text with its addresses made into links, and opens a
 * link through the platform's URL opener. toRichText walks the matches of one shared pattern in
 * order, copying the escaped text between them and wrapping each trimmed address in an anchor.
 * open turns a failed or malformed link into the message that launchFailure builds.
 */
#include "linkified_text_format.h"

#include "url_opener.h"

#include <QRegularExpression>
#include <QUrl>

namespace linkified_text {

namespace {

// http(s) addresses, bare "www." addresses and e-mail addresses; a "www." or an e-mail
// glued to the end of a word is not one.
const QRegularExpression &linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((https?://[^\s<>"]+)|)"
                       R"((?<![\w.@/-])(www\.[^\s<>"]+)|)"
                       R"((?<![\w.%+-])([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Punctuation after an address usually ends the sentence, not the address; a closing
// bracket stays when the address opened one.
qsizetype trimmedLength(QStringView link) {
    // Strips from the end; for "Foo_(bar))." the dot goes, then one ")" goes because the text has
    // one "(" to two ")", and the last ")" stays because the counts are equal.
    qsizetype end = link.size();
    while (end > 0) {
        const QChar last = link[end - 1];
        if (QStringView(u".,;:!?'\"").contains(last)) {
            --end;
            continue;
        }
        if (last == QLatin1Char(')') && link.first(end).count(QLatin1Char('(')) < link.first(end).count(QLatin1Char(')'))) {
            --end;
            continue;
        }
        break;
    }
    return end;
}

// Line breaks become <br> after escaping, so the inserted tags are never escaped.
QString escaped(QStringView text) {
    return text.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

}  // namespace

QString toRichText(const QString &text, const QColor &linkColor) {
    const QString colour = linkColor.name(QColor::HexRgb);
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype from = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringView whole = QStringView(text).mid(m.capturedStart(), m.capturedLength());
        const qsizetype length = trimmedLength(whole);
        const QStringView label = whole.first(length);
        // "http://" alone, or "www." with nothing after it, links nowhere.
        const bool web = !m.captured(1).isEmpty() || !m.captured(2).isEmpty();
        const qsizetype prefix = !m.captured(1).isEmpty() ? label.indexOf(QLatin1String("://")) + 3 : 4;
        if (web && label.size() <= prefix)
            continue;
        QString href = label.toString();
        if (!m.captured(2).isEmpty())
            href.prepend(QLatin1String("http://"));
        else if (!m.captured(3).isEmpty())
            href.prepend(QLatin1String("mailto:"));
        // Text cut off by trimmedLength is not dropped: `from` stops at the label's end, so the
        // next plain run starts with it.
        out += escaped(QStringView(text).mid(from, m.capturedStart() - from));
        out += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                   .arg(escaped(href), colour, escaped(label));
        from = m.capturedStart() + length;
    }
    // With no matches this is the whole text, escaped.
    out += escaped(QStringView(text).mid(from));
    out += QLatin1String("</span>");
    return out;
}

QString launchFailure(const QString &link) {
    return QStringLiteral("Could not launch ") + link;
}

QString open(const QString &link) {
    // A link QUrl rejects in strict mode never reaches the opener and is reported like a failed
    // launch.
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid() && platform::UrlOpener::current().open(url))
        return {};
    return launchFailure(link);
}

}  // namespace linkified_text
