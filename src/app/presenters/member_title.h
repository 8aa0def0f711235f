#pragma once
// The title of a channel without a name, made of its members' names: as many names as fit
// in a line of `widthChars` characters, in order, skipping a name that does not fit and
// trying the next; then " + k" for the k names left out.

#include <QString>
#include <QStringList>

struct MemberWalk {
    QStringList taken;   // the names that fit, in order
    qsizetype left = 0;  // how many did not
};
MemberWalk walkMemberNames(const QStringList &names, double widthChars);

// The names taken, joined with ", ", then " + k" when k names were left out (only "+ k"
// when none fit). Empty for no names: the caller shows its own "No title".
QString memberTitle(const QStringList &names, double widthChars);
