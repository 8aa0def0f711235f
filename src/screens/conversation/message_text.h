#pragma once
// A message's text as the rich text a QML Text shows (textFormat: Text.RichText). The
// service's text is never taken as HTML: everything is escaped, then a small Markdown
// subset (bold, italic, inline code, code blocks, links), mentions and bare links are
// marked. Only http, https, ftp, rtsp, mms and mailto addresses become links, and no
// image is ever loaded.
//
// Links written against other text get a space on each side first, so that they read
// as links. A search term is marked as a link of the private scheme "korvi-highlight:"
// (a tap on it searches for it), never inside a link's address or label. Mentions are
// links of the scheme "korvi-mention:" followed by the user's id.

#include "chatkit/controllers/message_list_model.h"
#include "chatkit/models/message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct MessageMention {
    QString userId;
    QString name;
};

struct MessageTextOptions {
    QString highlight;             // the term to mark (exact, case-sensitive); empty: none
    bool bold = false;             // the whole text in weight 700, unless a term is marked
    QList<MessageMention> mentions;  // users the text may mention as "@name"
};

namespace message_text {

inline constexpr QLatin1StringView kHighlightScheme{"korvi-highlight"};
inline constexpr QLatin1StringView kMentionScheme{"korvi-mention"};

// The text with one space on each side of every link (the service's rule for links
// written against other text).
QString spaceLinks(const QString &text);
// The rich text of a message text.
QString toRichText(const QString &text, const MessageTextOptions &options);
// The same for a message, its mentioned users as mentions.
QString toRichText(const chatkit::Message &message, QString highlight, bool bold);
// The display text of a message list (its "displayText" role): `highlight` marked, and
// bold for the messages `bold` accepts (never while a term is marked).
chatkit::MessageListModel::TextFormatter formatter(QString highlight, std::function<bool(const chatkit::Message &)> bold);
// Whether a link of the rich text may be opened by the system (allowed schemes only).
bool isOpenable(const QString &link);
// The search term of a "korvi-highlight:" link, else empty.
QString highlightTerm(const QString &link);
// The author line: the name, directly followed by "<email>" when shown and known.
QString authorLine(const QString &name, const QString &email, bool showEmail);

}  // namespace message_text

// The same functions for views.
class MessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString toRichText(const QString &text, const QString &highlight = {}, bool bold = false) const;
    Q_INVOKABLE bool isOpenable(const QString &link) const { return message_text::isOpenable(link); }
    Q_INVOKABLE bool isHighlight(const QString &link) const { return !message_text::highlightTerm(link).isEmpty(); }
    Q_INVOKABLE QString highlightTerm(const QString &link) const { return message_text::highlightTerm(link); }
    Q_INVOKABLE QString authorLine(const QString &name, const QString &email, bool showEmail) const {
        return message_text::authorLine(name, email, showEmail);
    }
};
