// A post's text as rich text: escaping, which addresses become links and where they end,
// and opening a link through the program's URL opener.

#include "linkified_text_format.h"
#include "url_opener.h"

#include <QTest>

using namespace linkified_text;

namespace {
// Colour 0x12, 0x34, 0x56 shows in each anchor's style as #123456.
const QColor kLink(0x12, 0x34, 0x56);
QString anchor(const QString &href, const QString &label) {
    // The exact anchor markup expected from toRichText, with the label given separately from the
    // href.
    return QStringLiteral("<a href=\"%1\" style=\"color:#123456; text-decoration:none\">%2</a>").arg(href, label);
}
QString wrapped(const QString &inner) {
    // All output is wrapped in a pre-wrap span so runs of blanks survive.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + inner + QStringLiteral("</span>");
}
}  // namespace

class LinkifiedTextTest : public QObject {
    Q_OBJECT
private slots:
    void richText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rich");  // inside the wrapping span
        QTest::newRow("plain") << "hello there" << "hello there";
        // Markup in a post is escaped and shown, never interpreted.
        QTest::newRow("markup is text") << "<b>x</b> & <img src=y>" << "&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=y&gt;";
        QTest::newRow("line breaks") << "a\nb" << "a<br>b";
        QTest::newRow("https") << "see https://a.example/x?q=1&r=2 now"
                               << "see " + anchor("https://a.example/x?q=1&amp;r=2", "https://a.example/x?q=1&amp;r=2") + " now";
        // A trailing period ends the sentence and stays out of the link.
        QTest::newRow("http, sentence end") << "Go to http://b.example." << "Go to " + anchor("http://b.example", "http://b.example") + ".";
        QTest::newRow("www gets a scheme") << "(www.c.example)" << "(" + anchor("http://www.c.example", "www.c.example") + ")";
        // A bracket pair inside the address is kept as part of it.
        QTest::newRow("bracket inside the address") << "https://w.example/A_(b)" << anchor("https://w.example/A_(b)", "https://w.example/A_(b)");
        // An e-mail address links as mailto:, and the trailing ! stays outside.
        QTest::newRow("e-mail") << "Write to support@velmora.example!"
                                << "Write to " + anchor("mailto:support@velmora.example", "support@velmora.example") + "!";
        // The link stops at the quote, and the quote is escaped as &quot;, so it cannot close the
        // href attribute.
        QTest::newRow("quote cannot leave the attribute") << "https://x.example/\"onmouseover=\"a"
                                                          << anchor("https://x.example/", "https://x.example/") + "&quot;onmouseover=&quot;a";
        QTest::newRow("scheme alone") << "http:// and www." << "http:// and www.";
        // "www" must start a word to begin a link.
        QTest::newRow("www inside a word") << "awww.example" << "awww.example";
        // An e-mail domain needs a dot.
        QTest::newRow("no top-level domain") << "me@localhost" << "me@localhost";
        // Only http, https, www and e-mail addresses become links.
        QTest::newRow("other schemes stay text") << "ftp://f.example javascript:alert(1)" << "ftp://f.example javascript:alert(1)";
        QTest::newRow("two links") << "https://a.example www.b.example"
                                   << anchor("https://a.example", "https://a.example") + " " + anchor("http://www.b.example", "www.b.example");
    }
    void richText() {
        QFETCH(QString, text);
        QFETCH(QString, rich);
        QCOMPARE(toRichText(text, kLink), wrapped(rich));
    }

    void opening_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("failure");
        // Success gives an empty failure text; a refusal gives "Could not launch " followed by the
        // link.
        QTest::newRow("opened") << "https://a.example" << true << "";
        QTest::newRow("refused by the system") << "mailto:x@y.example" << false << "Could not launch mailto:x@y.example";
    }
    void opening() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QFETCH(QString, failure);
        // A recording opener returns the result set here and keeps each URL it is asked to open.
        platform::RecordingUrlOpener opener;
        opener.result = opens;
        // Installing the local opener routes open() to it; clearing it afterwards keeps later code
        // from reaching this stack object once it is gone.
        platform::UrlOpener::setCurrent(&opener);
        QCOMPARE(open(link), failure);
        platform::UrlOpener::setCurrent(nullptr);
        // Exactly one attempt is recorded whether or not the system refused.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(link)});
    }
};

QTEST_GUILESS_MAIN(LinkifiedTextTest)
#include "tst_linkified_text.moc"
