/*
 * Packs member names greedily into a width counted in characters, without counting the ", "
 * separators, and appends the count left out.
 */
#include "member_title.h"

MemberWalk walkMemberNames(const QStringList &names, double widthChars) {
    MemberWalk walk;
    qsizetype used = 0;
    for (const QString &name : names) {
        // Strictly less than: names Ann, Robert, Bo at width 8 take Ann (3), skip Robert (9), take
        // Bo (5), giving "Ann, Bo + 1".
        if (static_cast<double>(used + name.size()) < widthChars) {
            walk.taken << name;
            used += name.size();
        }
    }
    walk.left = names.size() - walk.taken.size();
    return walk;
}

QString memberTitle(const QStringList &names, double widthChars) {
    if (names.isEmpty())
        return {};
    const MemberWalk walk = walkMemberNames(names, widthChars);
    QString title = walk.taken.join(QStringLiteral(", "));
    if (walk.left > 0) {
        if (!title.isEmpty())
            title += QLatin1Char(' ');
        title += QStringLiteral("+ ") + QString::number(walk.left);
    }
    return title;
}
