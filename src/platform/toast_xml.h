#pragma once
// The XML of a Windows toast notification for a message: the author as the title, the
// conversation line and text as the body, the author's picture beside them, and the
// conversation's key handed back on activation. Texts are escaped and stripped of the
// characters XML 1.0 cannot carry, so any message makes a toast the system accepts.

#include <QDateTime>
#include <QString>

#include "xml_text.h"

namespace platform {

struct ToastContent {
    QString title;
    QString body;
    QString imagePath;  // a local file, or empty
    QString launch;     // handed back when the toast is clicked
    QDateTime time;     // when the message was written; invalid: left out
};

// The moment in the form the toast schema takes: UTC to the second, one "Z".
QString toastTimestamp(const QDateTime &time);

QString toastXml(const ToastContent &toast);

}  // namespace platform
