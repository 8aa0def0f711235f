/*
 * Converts message text to escaped HTML for a rich-text view. toRichText first pads links with
 * spaces through spaceLinks; a Renderer then splits the text at fenced ``` blocks and walks each
 * stretch character by character, recognising escapes, inline code, emphasis, Markdown links,
 * mentions and bare links. Plain characters gather in a buffer and are escaped and search-marked
 * only when flushed, just before any markup is written, so a term is matched across ordinary text
 * but never inside a link or mention. The free functions at the end check which links may be
 * opened and read the term back from a highlight link.
 */
#include "message_text.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace message_text {

namespace {

const QStringList &openableSchemes() {
    // Matched against lowercased URL schemes in isOpenable and case-insensitively in
    // bareLinkLength.
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                     QStringLiteral("rtsp"), QStringLiteral("mms"),   QStringLiteral("mailto")};
    return schemes;
}

bool isWordChar(QChar c) {
    // Letters and digits of any script; used to tell whether "_", "@" or a link starts or ends
    // inside a word.
    return c.isLetterOrNumber();
}

// Printable ASCII but the characters that never belong to an address and close tags.
bool isLinkChar(QChar c) {
    // 0x21 to 0x7e is printable ASCII without the space, so a link ends at the first space,
    // control or non-ASCII character.
    return c.unicode() >= 0x21 && c.unicode() <= 0x7e && c != u'<' && c != u'>' && c != u'"';
}

// Trailing punctuation ends a sentence, not a link; a closing bracket stays when the
// link opened one.
qsizetype trimLinkEnd(QStringView link) {
    qsizetype end = link.size();
    while (end > 0) {
        const QChar c = link[end - 1];
        if (QStringView(u".,;:!?'\"").contains(c)) {
            --end;
        } else if (c == u')' && link.left(end).count(u'(') < link.left(end).count(u')')) {
            --end;
        } else {
            break;
        }
    }
    return end;
}

// A bare link at the start of `s`: an openable scheme followed by "://" (or "mailto:"),
// then printable ASCII. Its length, or 0.
qsizetype bareLinkLength(QStringView s) {
    for (const QString &scheme : openableSchemes()) {
        const bool mail = scheme == QLatin1String("mailto");
        // The scheme plus ":" for mailto or "://" otherwise, e.g. 5 + 3 = 8 for "https".
        const qsizetype prefix = scheme.size() + (mail ? 1 : 3);
        if (s.size() <= prefix || !s.startsWith(scheme, Qt::CaseInsensitive))
            continue;
        if (s.mid(scheme.size(), mail ? 1 : 3) != (mail ? u":" : u"://"))
            continue;
        qsizetype end = prefix;
        while (end < s.size() && isLinkChar(s[end]))
            ++end;
        end = trimLinkEnd(s.left(end));
        return end > prefix ? end : 0;
    }
    return 0;
}

class Renderer {
public:
    explicit Renderer(const MessageTextOptions &options) : m_options(options) {
        // Longest names first, so "@Ann Lee" is taken over "@Ann" when both are mentioned.
        std::sort(m_options.mentions.begin(), m_options.mentions.end(),
                  [](const MessageMention &a, const MessageMention &b) { return a.name.size() > b.name.size(); });
    }

    QString render(const QString &text) {
        QStringView rest(text);
        while (!rest.isEmpty()) {
            const qsizetype open = rest.indexOf(u"```");
            const qsizetype close = open < 0 ? -1 : rest.indexOf(u"```", open + 3);
            // An opening ``` without a closing one is rendered with the rest as inline text.
            if (close < 0) {
                inlines(rest, 0);
                break;
            }
            inlines(rest.left(open), 0);
            // Plain text before the block is flushed first so the output keeps its order.
            flush();
            codeBlock(rest.mid(open + 3, close - open - 3));
            rest = rest.mid(close + 3);
        }
        flush();
        if (m_options.bold && m_options.highlight.isEmpty())
            return QStringLiteral("<b>") + m_out + QStringLiteral("</b>");
        return m_out;
    }

private:
    // Plain text waits here, so that a search term split by characters that turned out
    // not to be markup is still found.
    void plain(QStringView s) { m_plain += s; }
    void plain(QChar c) { m_plain += c; }

    void flush() {
        if (m_plain.isEmpty())
            return;
        m_out += marked(m_plain, true);
        m_plain.clear();
    }

    // Escaped text with the search term marked; line breaks kept when asked.
    QString marked(const QString &text, bool breaks) const {
        auto escape = [breaks](QStringView s) {
            QString e = s.toString().toHtmlEscaped();
            if (breaks)
                e.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            return e;
        };
        const QString &term = m_options.highlight;
        if (term.isEmpty())
            return escape(text);
        QString out;
        qsizetype from = 0;
        // Matches are non-overlapping, left to right: in "aaa" with the term "aa", only the first
        // two letters are marked.
        for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, from)) {
            out += escape(QStringView(text).mid(from, at - from));
            // The term is percent-encoded in the address so highlightTerm can decode it, and
            // HTML-escaped in the label.
            out += QStringLiteral("<a href=\"%1:%2\">%3</a>")
                       .arg(kHighlightScheme, QString::fromLatin1(QUrl::toPercentEncoding(term)), term.toHtmlEscaped());
            from = at + term.size();
        }
        out += escape(QStringView(text).mid(from));
        return out;
    }

    void link(const QString &address, QStringView label) {
        flush();
        // Labels are escaped but never search-marked, since flush has already run.
        m_out += QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(address.toHtmlEscaped(), label.toString().toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                                            QLatin1String("<br>")));
    }

    void codeBlock(QStringView code) {
        // A first line of one word names the language: it is not shown.
        const qsizetype lineEnd = code.indexOf(u'\n');
        // A first line without a space, such as "cpp" or an empty line, is dropped; "int x" is
        // kept, and a block with no newline is kept whole.
        if (lineEnd >= 0 && !code.left(lineEnd).trimmed().contains(u' '))
            code = code.mid(lineEnd + 1);
        if (code.endsWith(u'\n'))
            code.chop(1);
        // Without line-break conversion, newlines stay raw inside <pre>.
        m_out += QStringLiteral("<pre>") + marked(code.toString(), false) + QStringLiteral("</pre>");
    }

    // "**x**", "__x__", "*x*", "_x_": the length of the delimiter and where it closes.
    bool emphasis(QStringView s, qsizetype i, qsizetype &length, qsizetype &close) const {
        const QChar c = s[i];
        length = (i + 1 < s.size() && s[i + 1] == c) ? 2 : 1;
        const qsizetype start = i + length;
        // "* x*" is no emphasis: the delimiter must be followed by a non-space.
        if (start >= s.size() || s[start].isSpace())
            return false;
        if (c == u'_' && i > 0 && isWordChar(s[i - 1]))
            return false;  // snake_case is no emphasis
        const QStringView delimiter = s.mid(i, length);
        // Searching from start + 1 keeps at least one character inside: for "*x*", start is 1 and
        // the closer is found at 2.
        for (qsizetype j = s.indexOf(delimiter, start + 1); j >= 0; j = s.indexOf(delimiter, j + 1)) {
            if (s[j - 1].isSpace())
                continue;
            const qsizetype after = j + length;
            if (c == u'_' && after < s.size() && isWordChar(s[after]))
                continue;
            // A single delimiter directly followed by the same character is skipped as half of a
            // double one.
            if (length == 1 && after < s.size() && s[after] == c)
                continue;  // part of a double delimiter
            close = j;
            return true;
        }
        return false;
    }

    // "[label](address)" at i: its end, the label and address; false when not one.
    static bool markdownLink(QStringView s, qsizetype i, qsizetype &end, QStringView &label, QString &address) {
        // The label ends at the first "]" and the address at the first ")" after "(": "[a](b)c)"
        // gives address "b" and resumes at "c)".
        const qsizetype labelEnd = s.indexOf(u']', i + 1);
        if (labelEnd < 0 || labelEnd + 1 >= s.size() || s[labelEnd + 1] != u'(')
            return false;
        const qsizetype addressEnd = s.indexOf(u')', labelEnd + 2);
        if (addressEnd < 0)
            return false;
        label = s.mid(i + 1, labelEnd - i - 1);
        address = s.mid(labelEnd + 2, addressEnd - labelEnd - 2).trimmed().toString();
        end = addressEnd + 1;
        return true;
    }

    bool mention(QStringView s, qsizetype i) {
        // An "@" inside a word, as in an email address, never starts a mention.
        if (i > 0 && isWordChar(s[i - 1]))
            return false;
        for (const MessageMention &m : m_options.mentions) {
            // Names match case-sensitively right after "@" and must not run on into a word
            // character: with "Ann", "@Anna" is no mention.
            if (m.name.isEmpty() || !s.mid(i + 1).startsWith(m.name))
                continue;
            const qsizetype after = i + 1 + m.name.size();
            if (after < s.size() && isWordChar(s[after]))
                continue;
            flush();
            m_out += QStringLiteral("<a href=\"%1:%2\">@%3</a>")
                         .arg(kMentionScheme, QString::fromLatin1(QUrl::toPercentEncoding(m.userId)),
                              m.name.toHtmlEscaped());
            // Hands the end position back to inlines, which only gets a bool from this call.
            m_next = after;
            return true;
        }
        return false;
    }

    void inlines(QStringView s, int depth) {
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            // A backslash before punctuation makes it literal: "\*" prints "*" without starting
            // emphasis.
            if (c == u'\\' && i + 1 < s.size() && s[i + 1].isPunct()) {
                plain(s[i + 1]);
                i += 2;
            } else if (c == u'`') {
                const qsizetype close = s.indexOf(u'`', i + 1);
                // Empty code is refused, so "``" stays as two plain backticks.
                if (close > i + 1) {
                    flush();
                    m_out += QStringLiteral("<code>") + marked(s.mid(i + 1, close - i - 1).toString(), true) +
                             QStringLiteral("</code>");
                    i = close + 1;
                } else {
                    plain(c);
                    ++i;
                }
            } else if ((c == u'*' || c == u'_') && depth < 4) {
                qsizetype length = 0;
                qsizetype close = 0;
                if (emphasis(s, i, length, close)) {
                    const QString tag = length == 2 ? QStringLiteral("b") : QStringLiteral("i");
                    flush();
                    m_out += QLatin1Char('<') + tag + QLatin1Char('>');
                    // Content is rendered recursively: "**a _b_**" gives <b>a <i>b</i></b>.
                    inlines(s.mid(i + length, close - i - length), depth + 1);
                    flush();
                    m_out += QStringLiteral("</") + tag + QLatin1Char('>');
                    i = close + length;
                } else {
                    // The whole one- or two-character delimiter goes to plain, so "**" is not
                    // retried as two singles.
                    plain(s.mid(i, length));
                    i += length;
                }
            } else if (c == u'[' || (c == u'!' && i + 1 < s.size() && s[i + 1] == u'[')) {
                // Images are shown as links to them: nothing is fetched to draw a message.
                const qsizetype open = c == u'!' ? i + 1 : i;
                qsizetype end = 0;
                QStringView label;
                QString address;
                // Malformed addresses and disallowed schemes leave the "[" or "!" as plain text,
                // and scanning goes on after it.
                if (markdownLink(s, open, end, label, address) && isOpenable(address)) {
                    link(address, label.isEmpty() ? QStringView(address) : label);
                    i = end;
                } else {
                    plain(c);
                    ++i;
                }
            } else if (c == u'@' && mention(s, i)) {
                i = m_next;
            } else if (c.isLetter() && (i == 0 || !isWordChar(s[i - 1])) && bareLinkLength(s.mid(i)) > 0) {
                const qsizetype length = bareLinkLength(s.mid(i));
                const QString address = s.mid(i, length).toString();
                link(address, address);
                i += length;
            } else {
                plain(c);
                ++i;
            }
        }
    }

    MessageTextOptions m_options;
    QString m_out;
    QString m_plain;
    qsizetype m_next = 0;
};

}  // namespace

QString spaceLinks(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral(R"(((https|http|ftp|rtsp|mms)?:\/\/)[\x21-\x7e]+)"));
    QString out;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QLatin1Char(' ') + m.captured() + QLatin1Char(' ');
        from = m.capturedEnd();
    }
    // With no match the input is returned as it was.
    if (from == 0)
        return text;
    out += QStringView(text).mid(from);
    return out;
}

QString toRichText(const QString &text, const MessageTextOptions &options) {
    return Renderer(options).render(spaceLinks(text));
}

QString toRichText(const chatkit::Message &message, QString highlight, bool bold) {
    MessageTextOptions options;
    options.highlight = std::move(highlight);
    options.bold = bold;
    for (const chatkit::UserPtr &user : message.details().mentionedUsers)
        if (user)
            options.mentions.append({user->id, user->displayName()});
    return toRichText(message.text(), options);
}

chatkit::MessageListModel::TextFormatter formatter(QString highlight, std::function<bool(const chatkit::Message &)> bold) {
    return [highlight = std::move(highlight), bold = std::move(bold)](const chatkit::Message &m) {
        // `bold` is consulted only without a highlight and when a predicate was given.
        return toRichText(m, highlight, highlight.isEmpty() && bold && bold(m));
    };
}

bool isOpenable(const QString &link) {
    // StrictMode refuses malformed URLs instead of repairing them; "http:foo" is refused since it
    // has no host.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !openableSchemes().contains(url.scheme().toLower()))
        return false;
    return url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 ? !url.path().isEmpty()
                                                                                      : !url.host().isEmpty();
}

QString highlightTerm(const QString &link) {
    const QString prefix = kHighlightScheme + QLatin1Char(':');
    // Other schemes, mentions included, give an empty term, as does a highlight link with nothing
    // after the colon.
    if (!link.startsWith(prefix))
        return {};
    return QUrl::fromPercentEncoding(link.mid(prefix.size()).toUtf8());
}

QString authorLine(const QString &name, const QString &email, bool showEmail) {
    if (!showEmail || email.isEmpty())
        return name;
    return name + QLatin1Char('<') + email + QLatin1Char('>');
}

}  // namespace message_text

// No mentions are passed, so "@name" in text rendered for views is never linked.
QString MessageText::toRichText(const QString &text, const QString &highlight, bool bold) const {
    MessageTextOptions options;
    options.highlight = highlight;
    options.bold = bold;
    return message_text::toRichText(text, options);
}
