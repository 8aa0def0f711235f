#pragma once
// The title of a group's info screen: the help channel's support name, else the group's
// own name, else as many of the other members' names as fit the width, then "+ k" for
// those left out.

#include <QStringList>

#include <optional>

class AppLocalizations;
namespace chatkit {
class Channel;
}

struct GroupTitleParts {
    bool loaded = false;                 // the channel's state has arrived
    std::optional<QString> supportName;  // set for a customer-service channel
    std::optional<QString> name;         // the custom "name" when it is not null
    QStringList otherMemberNames;        // members other than the viewer, in list order
};

// The names taken while the running length plus the next name stays below
// `availableWidth` / 16 (a name that does not fit is skipped, later ones may still fit),
// joined with ", ", then a blank, then "+ k" when k members were left out.
QString memberWalkTitle(const QStringList &names, double availableWidth);

QString groupTitle(const GroupTitleParts &parts, double availableWidth, const QString &loading, const QString &noTitle);

// The parts as the client holds them for `channel`.
GroupTitleParts groupTitleParts(const chatkit::Channel &channel);
