#pragma once
// The one-line preview of a message in conversation lists and search results: attachment
// labels, then the text cut into pieces at mentions and at a highlighted search text.
// Pure functions of the message, table-tested.

#include "chatkit/models/message.h"

#include <QColor>
#include <QList>
#include <QString>

struct PreviewPiece {
    enum class Style { Plain, Mention, AttachmentTitle, Highlight };
    QString text;
    Style style = Style::Plain;
    // A blank separated this piece from the one before it in the message.
    bool spaceBefore = false;

    bool operator==(const PreviewPiece &other) const {
        return text == other.text && style == other.style && spaceBefore == other.spaceBefore;
    }
};

struct MessagePreview {
    QList<PreviewPiece> pieces;
    // System and deleted messages are drawn in italics.
    bool italic = false;

    // The pieces joined, for accessible names.
    QString plainText() const;
    // Escaped styled text (Text.StyledText): mentions bold, attachment titles italic, the
    // highlight in `accent`.
    QString styledText(const QColor &accent) const;
};

// The label of each attachment in order: "📷", "🎬", "[GIF]", else its title or "File",
// with " , " after every one but the last.
QStringList attachmentLabels(const QList<chatkit::Attachment> &attachments);

// Splits `text` at every case-insensitive, literal occurrence of one of `labels` (longest
// first, so that "@Anna" is not cut as "@Ann"): n matches give 2n + 1 pieces. Empty labels
// are left out; without any label the text is one piece.
QStringList splitAtLabels(const QString &text, QStringList labels);

// The last `count` user-perceived characters of `text` (emoji and combined letters stay whole).
QString lastCharacters(const QString &text, int count);

MessagePreview buildMessagePreview(const chatkit::Message &message, const QString &highlight = {});
