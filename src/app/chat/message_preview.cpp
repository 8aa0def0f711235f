/*
 * Builds a message's one-line preview as a list of styled pieces and renders it as plain or styled
 * text. Attachment labels come first. The message text follows, its English translation preferred,
 * split at mention names and at the search highlight, and each piece is styled as mention,
 * attachment title, highlight or plain. plainText and styledText join the pieces by the same
 * spacing rule, so both show the same words.
 */
#include "chat/message_preview.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

using chatkit::Attachment;
using chatkit::Message;

namespace {

// How many grapheme characters of the leading piece are kept when more pieces follow.
constexpr int kFirstPieceTail = 10;
const QString kSeparator = QStringLiteral(" , ");

QString previewText(const Message &message) {
    // The service's English translation, when it made one, is what the list shows.
    if (const auto english = message.details().i18n.text("en_text"); english && !english->isEmpty())
        return *english;
    return message.text();
}

QStringList mentionLabels(const Message &message) {
    QStringList labels;
    for (const auto &user : message.details().mentionedUsers)
        if (user && !user->name.isEmpty())
            labels << QLatin1Char('@') + user->name;
    return labels;
}

}  // namespace

QStringList attachmentLabels(const QList<Attachment> &attachments) {
    QStringList labels;
    for (int i = 0; i < attachments.size(); ++i) {
        const Attachment &a = attachments.at(i);
        // Only a file label gets the separator, and only when another attachment follows it;
        // image, video and GIF labels carry none.
        if (a.type == QLatin1String("image"))
            labels << QStringLiteral("📷");
        else if (a.type == QLatin1String("video"))
            labels << QStringLiteral("🎬");
        else if (a.type == QLatin1String("giphy"))
            labels << QStringLiteral("[GIF]");
        else
            labels << (a.title.isEmpty() ? QStringLiteral("File") : a.title) +
                          (i + 1 < attachments.size() ? kSeparator : QString());
    }
    return labels;
}

QStringList splitAtLabels(const QString &text, QStringList labels) {
    labels.removeAll(QString());
    labels.removeDuplicates();
    if (labels.isEmpty())
        return {text};
    // Longest first and stable, so labels of equal length keep their given order.
    std::stable_sort(labels.begin(), labels.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString &label : std::as_const(labels))
        alternatives << QRegularExpression::escape(label);
    const QRegularExpression pattern(alternatives.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    QStringList pieces;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // Adjacent matches leave an empty piece between them, and a match at the very end leaves
        // an empty tail: "Hi @Ann" gives "Hi ", "@Ann", "".
        pieces << text.mid(from, match.capturedStart() - from) << match.captured();
        from = match.capturedEnd();
    }
    pieces << text.mid(from);
    return pieces;
}

QString lastCharacters(const QString &text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    // Steps back one grapheme boundary per count and stops at the start, so a count beyond the
    // text's length returns all of it, and zero returns an empty string.
    for (int i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        start = previous;
    }
    return text.mid(start);
}

MessagePreview buildMessagePreview(const Message &message, const QString &highlight) {
    MessagePreview preview;
    preview.italic = message.type == QLatin1String("system") || message.isDeleted();

    const QStringList mentions = mentionLabels(message);
    QStringList titles;
    for (const Attachment &a : message.attachments)
        if (!a.title.isEmpty())
            titles << a.title;

    QStringList raw = attachmentLabels(message.attachments);
    const int labelCount = static_cast<int>(raw.size());
    QStringList patterns = mentions;
    patterns << highlight;
    raw << splitAtLabels(previewText(message), patterns);

    for (int i = 0; i < raw.size(); ++i) {
        const QString &text = raw.at(i);
        PreviewPiece piece;
        const bool isTextPiece = i >= labelCount;
        // Between two text pieces, a blank at the edge of either piece marks a space; labels and
        // the first text piece get one whenever something precedes them.
        if (isTextPiece && i > labelCount)
            piece.spaceBefore = (!text.isEmpty() && text.front().isSpace()) ||
                                (!raw.at(i - 1).isEmpty() && raw.at(i - 1).back().isSpace());
        else
            piece.spaceBefore = i > 0;
        QString withoutSeparator = text;
        if (withoutSeparator.endsWith(kSeparator))
            withoutSeparator.chop(kSeparator.size());
        // The comparison is exact although the split ignores case, so "@ann" cut from the text
        // against the mention "@Ann" falls through to plain.
        if (mentions.contains(text)) {
            piece.text = text;
            piece.style = PreviewPiece::Style::Mention;
        } else if (!isTextPiece ? titles.contains(withoutSeparator) : titles.contains(text)) {
            piece.text = text;
            piece.style = PreviewPiece::Style::AttachmentTitle;
        } else if (!highlight.isEmpty() && text == highlight) {
            piece.text = text;
            piece.style = PreviewPiece::Style::Highlight;
        } else if (i == 0 && raw.size() > 1) {
            const QString trimmed = text.trimmed();
            piece.text = QStringLiteral("...") + lastCharacters(trimmed, kFirstPieceTail);
        } else {
            piece.text = text.trimmed();
        }
        preview.pieces << piece;
    }
    return preview;
}

namespace {
// A blank between pieces where the message had one, unless the text so far ends in one.
bool needsSpace(const PreviewPiece &piece, const QString &plainSoFar) {
    return piece.spaceBefore && !plainSoFar.isEmpty() && !plainSoFar.back().isSpace();
}
}  // namespace

QString MessagePreview::plainText() const {
    QString out;
    for (const PreviewPiece &piece : pieces) {
        // Empty pieces, such as the tail after a final match, add neither text nor blank.
        if (piece.text.isEmpty())
            continue;
        if (needsSpace(piece, out))
            out += QLatin1Char(' ');
        out += piece.text;
    }
    return out;
}

QString MessagePreview::styledText(const QColor &accent) const {
    QString out;
    // plain follows the unescaped text, so the blank decisions match plainText and do not depend
    // on markup.
    QString plain;
    for (const PreviewPiece &piece : pieces) {
        if (piece.text.isEmpty())
            continue;
        if (needsSpace(piece, plain)) {
            out += QLatin1Char(' ');
            plain += QLatin1Char(' ');
        }
        plain += piece.text;
        // Each piece is escaped on its own, before its tags are added, so the tags stay markup.
        const QString text = piece.text.toHtmlEscaped();
        switch (piece.style) {
        case PreviewPiece::Style::Mention:
            out += QStringLiteral("<b>") + text + QStringLiteral("</b>");
            break;
        case PreviewPiece::Style::AttachmentTitle:
            out += QStringLiteral("<i>") + text + QStringLiteral("</i>");
            break;
        case PreviewPiece::Style::Highlight:
            out += QStringLiteral("<font color=\"") + accent.name() + QStringLiteral("\">") + text + QStringLiteral("</font>");
            break;
        case PreviewPiece::Style::Plain:
            out += text;
            break;
        }
    }
    return italic ? QStringLiteral("<i>") + out + QStringLiteral("</i>") : out;
}
