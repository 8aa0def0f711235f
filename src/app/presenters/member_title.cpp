#include "member_title.h"

QString memberTitle(const QStringList &names, double widthChars) {
    if (names.isEmpty())
        return {};
    QStringList taken;
    qsizetype used = 0;
    for (const QString &name : names) {
        if (static_cast<double>(used + name.size()) < widthChars) {
            taken << name;
            used += name.size();
        }
    }
    const qsizetype left = names.size() - taken.size();
    QString title = taken.join(QStringLiteral(", "));
    if (left > 0) {
        if (!title.isEmpty())
            title += QLatin1Char(' ');
        title += QStringLiteral("+ ") + QString::number(left);
    }
    return title;
}
