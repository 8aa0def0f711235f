// The display text of messages: escaping, the Markdown subset, links and their schemes,
// mentions, the link spacing rule, the search-term mark and bold.

#include "message_text.h"

#include "chatkit/client/channel_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace message_text;

class MessageTextTest : public QObject {
    Q_OBJECT

private slots:
    // spaceLinks puts spaces around each link of a spacing scheme so that a link glued to a word
    // stands apart. The trailing comma stays inside the link, with the space after it. Two links
    // give one leading space and three spaces between them. An unknown scheme such as x or ssh is
    // still split before "://", and mailto is left alone.
    void spacing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spaced");
        QTest::newRow("no link") << "hello there" << "hello there";
        QTest::newRow("glued on both sides") << "see:https://a.com/x,ok" << "see: https://a.com/x,ok ";
        QTest::newRow("glued to a word") << "texthttp://b.org" << "text http://b.org ";
        QTest::newRow("scheme-less") << "x://y" << "x ://y ";
        QTest::newRow("two links") << "ftp://a rtsp://b" << " ftp://a   rtsp://b ";
        QTest::newRow("mailto is no spacing link") << "mailto:a@b.c" << "mailto:a@b.c";
    }
    void spacing() {
        QFETCH(QString, text);
        QFETCH(QString, spaced);
        QCOMPARE(spaceLinks(text), spaced);
    }

    // Columns: raw text, search term, bold flag and expected rich text. The rows show that input
    // HTML is always escaped. Emphasis needs paired markers. Code spans and blocks are escaped
    // with no further markup. Only accepted schemes become links, and each rendered link gets the
    // same surrounding spaces as spaceLinks.
    void richText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("rich");
        // A null QString stands for "no search term".
        const QString none;
        QTest::newRow("html is text") << "<b>x</b> & <img src=x.png>" << none << false
                                      << "&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=x.png&gt;";
        QTest::newRow("script is text") << "<script>alert(1)</script>" << none << false
                                        << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("bold and italic") << "**a** *b* __c__ _d_" << none << false << "<b>a</b> <i>b</i> <b>c</b> <i>d</i>";
        // Underscores inside a word do not start italics.
        QTest::newRow("snake_case stays") << "snake_case_name" << none << false << "snake_case_name";
        QTest::newRow("lone stars") << "2 * 3 * 4" << none << false << "2 * 3 * 4";
        QTest::newRow("inline code escapes") << "`a<b>`" << none << false << "<code>a&lt;b&gt;</code>";
        QTest::newRow("no markup inside code") << "`**x**`" << none << false << "<code>**x**</code>";
        QTest::newRow("code block drops the language") << "```cpp\nint a<b;\n```" << none << false
                                                       << "<pre>int a&lt;b;</pre>";
        QTest::newRow("line breaks") << "a\nb" << none << false << "a<br>b";
        // Backslash escapes give literal stars, with no italics.
        QTest::newRow("escaped star") << "\\*x\\*" << none << false << "*x*";
        QTest::newRow("markdown link") << "[site](https://a.com/p?q=1&r=2)" << none << false
                                       << "<a href=\"https://a.com/p?q=1&amp;r=2\">site</a> ";
        QTest::newRow("markdown link label escaped") << "[<i>](http://a.com)" << none << false
                                                     << "<a href=\"http://a.com\">&lt;i&gt;</a> ";
        // file is not an accepted link scheme, so the Markdown stays as text, though the spacing
        // rule still splits it before "://".
        QTest::newRow("file scheme stays text") << "[x](file:///etc/passwd)" << none << false
                                                << "[x](file :///etc/passwd) ";
        // Here the whole Markdown link stays exactly as typed, with no spaces added.
        QTest::newRow("javascript stays text") << "[x](javascript:alert(1))" << none << false
                                               << "[x](javascript:alert(1))";
        QTest::newRow("image becomes a link") << "![pic](https://e.com/a.png)" << none << false
                                              << "<a href=\"https://e.com/a.png\">pic</a> ";
        // The final full stop is kept outside the link. The spacing rule's spaces around the link
        // give two spaces before the anchor and one after the stop.
        QTest::newRow("bare link, sentence end") << "go to https://a.com/x." << none << false
                                                 << "go to  <a href=\"https://a.com/x\">https://a.com/x</a>. ";
        QTest::newRow("mailto") << "mailto:me@a.com" << none << false
                                << "<a href=\"mailto:me@a.com\">mailto:me@a.com</a>";
        QTest::newRow("bare custom scheme stays text") << "ssh://host" << none << false << "ssh ://host ";
        QTest::newRow("bold without highlight") << "hi" << none << true << "<b>hi</b>";
        // With a search term set, bold is not applied. The term becomes a link whose private
        // scheme carries the term.
        QTest::newRow("no bold with highlight") << "hi" << "hi" << true
                                                << "<a href=\"korvi-highlight:hi\">hi</a>";
        QTest::newRow("highlight every occurrence") << "a cat, a cat" << "cat" << false
                                                    << "a <a href=\"korvi-highlight:cat\">cat</a>, a "
                                                       "<a href=\"korvi-highlight:cat\">cat</a>";
        // Matching is case-sensitive, so "Cat" is left unmarked.
        QTest::newRow("highlight is case-sensitive") << "Cat cat" << "cat" << false
                                                     << "Cat <a href=\"korvi-highlight:cat\">cat</a>";
        // A term is never marked inside link text or a link address; only the link and its spaces
        // appear.
        QTest::newRow("highlight never in a link") << "https://cat.com" << "cat" << false
                                                   << " <a href=\"https://cat.com\">https://cat.com</a> ";
        // The term is matched literally, so its characters are not read as Markdown. In the href
        // it is percent-encoded, with * as %2A and [ as %5B.
        QTest::newRow("highlight with markup characters") << "x *a_[b y" << "*a_[b" << false
                                                          << "x <a href=\"korvi-highlight:%2Aa_%5Bb\">*a_[b</a> y";
        QTest::newRow("highlight escaped") << "1 <b> 2" << "<b>" << false
                                           << "1 <a href=\"korvi-highlight:%3Cb%3E\">&lt;b&gt;</a> 2";
        // The mark is placed inside the bold markup.
        QTest::newRow("highlight inside bold") << "**a cat**" << "cat" << false
                                               << "<b>a <a href=\"korvi-highlight:cat\">cat</a></b>";
    }
    void richText() {
        QFETCH(QString, text);
        QFETCH(QString, highlight);
        QFETCH(bool, bold);
        QFETCH(QString, rich);
        // The third option, the mention table, is left empty for these rows.
        QCOMPARE(toRichText(text, MessageTextOptions{highlight, bold, {}}), rich);
    }

    // The longest display name wins: "@Ann Lee" maps to u2 before "@Ann" maps to u1. A name glued
    // to a preceding word ("me@Ann") and a longer word ("@Anna") stay plain text.
    void mentions() {
        MessageTextOptions options;
        options.mentions = {{QStringLiteral("u1"), QStringLiteral("Ann")}, {QStringLiteral("u2"), QStringLiteral("Ann Lee")}};
        QCOMPARE(toRichText(QStringLiteral("hi @Ann Lee and @Ann, not me@Ann or @Anna"), options),
                 QStringLiteral("hi <a href=\"korvi-mention:u2\">@Ann Lee</a> and <a href=\"korvi-mention:u1\">@Ann</a>, "
                                "not me@Ann or @Anna"));
    }

    // isOpenable accepts web, streaming and mail schemes. It refuses file, other handlers and both
    // private schemes. highlightTerm decodes the term from a highlight link and answers empty text
    // for anything else.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<QString>("term");
        QTest::newRow("https") << "https://a.com/x" << true << "";
        QTest::newRow("mms") << "mms://a.com/s" << true << "";
        QTest::newRow("mailto") << "mailto:a@b.c" << true << "";
        QTest::newRow("file") << "file:///etc/passwd" << false << "";
        QTest::newRow("custom handler") << "steam://run/1" << false << "";
        // Percent-encoding is undone, so %2A becomes * and %20 becomes a space.
        QTest::newRow("highlight") << "korvi-highlight:%2Aa%20b" << false << "*a b";
        QTest::newRow("mention") << "korvi-mention:u1" << false << "";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        QFETCH(QString, term);
        QCOMPARE(isOpenable(link), openable);
        QCOMPARE(highlightTerm(link), term);
    }

    // The list's display text: made once per message version, bold by the predicate
    // unless a term is marked, made again when the formatter changes.
    void displayTextRole() {
        chatkit::ChannelData data;
        data.type = QStringLiteral("messaging");
        data.id = QStringLiteral("c");
        data.cid = QStringLiteral("messaging:c");
        // A channel with a null first argument is enough here to hold messages for the model.
        chatkit::ChannelState state(nullptr, data);
        // Builds a message whose creation and update times are equal and whose author has the same
        // id and name.
        auto message = [](const QString &id, const QString &userId, const QString &text, qint64 at) {
            chatkit::Message m;
            m.id = id;
            m.setText(text);
            m.createdAt = m.updatedAt = at;
            auto user = std::make_shared<chatkit::User>();
            user->id = userId;
            user->name = userId;
            m.user = user;
            return m;
        };
        state.upsertMessage(message(QStringLiteral("m1"), QStringLiteral("admin"), QStringLiteral("hi all"), 1000));
        chatkit::Message mention = message(QStringLiteral("m2"), QStringLiteral("bob"), QStringLiteral("hi @admin"), 2000);
        // m2 mentions m1's author, "admin", so its text renders as a mention link carrying that
        // user id.
        mention.editDetails().mentionedUsers = {state.messages().at(0).user};
        state.upsertMessage(mention);

        chatkit::MessageListModel model(&state);
        int made = 0;
        // Counts the predicate's runs; the model runs it only when it formats a message, so the
        // count shows what was cached.
        const auto isAdmin = [&made](const chatkit::Message &m) {
            ++made;
            return m.userId() == QLatin1String("admin");
        };
        // formatter takes the search term (none here) and the bold predicate, so the admin's
        // message is rendered bold.
        model.setTextFormatter(formatter({}, isAdmin));
        const auto text = [&](int row) { return model.data(model.index(row), chatkit::MessageListModel::DisplayTextRole).toString(); };
        QCOMPARE(text(0), QStringLiteral("<b>hi all</b>"));
        QCOMPARE(text(1), QStringLiteral("hi <a href=\"korvi-mention:admin\">@admin</a>"));
        QCOMPARE(text(0), QStringLiteral("<b>hi all</b>"));
        // Two messages and two runs: the repeated text(0) was served from the cache.
        QCOMPARE(made, 2);  // cached

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setTextFormatter(formatter(QStringLiteral("hi"), isAdmin));
        // Replacing the formatter must emit exactly one dataChanged, so that views redraw the
        // text.
        QCOMPARE(changed.count(), 1);
        // The third argument of dataChanged is the list of roles, and it must name only the
        // display text role.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{chatkit::MessageListModel::DisplayTextRole});
        // With a term set, bold is dropped even for the admin's message.
        QCOMPARE(text(0), QStringLiteral("<a href=\"korvi-highlight:hi\">hi</a> all"));

        chatkit::Message edited = state.messages().at(0);
        edited.setText(QStringLiteral("hi again"));
        // A newer updatedAt marks a new version of the message, so its text is formatted again
        // rather than served from the cache.
        edited.updatedAt = 3000;
        state.upsertMessage(edited);
        QCOMPARE(text(0), QStringLiteral("<a href=\"korvi-highlight:hi\">hi</a> again"));
    }

    void authorLines() {
        // The address is appended in angle brackets only when asked for and when there is one.
        QCOMPARE(authorLine(QStringLiteral("Ann"), QStringLiteral("ann@a.com"), true), QStringLiteral("Ann<ann@a.com>"));
        QCOMPARE(authorLine(QStringLiteral("Ann"), QStringLiteral("ann@a.com"), false), QStringLiteral("Ann"));
        QCOMPARE(authorLine(QStringLiteral("Ann"), QString(), true), QStringLiteral("Ann"));
    }
};

QTEST_GUILESS_MAIN(MessageTextTest)
#include "tst_message_text.moc"
