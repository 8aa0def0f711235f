// One large group for paging tests and benchmarks: many new users, written in one
// transaction without events (nobody is told about users or members that appear at once).

#include "chat_demo.h"
#include "chat_error.h"
#include "chat_input.h"
#include "chat_seed_writer.h"
#include "util.h"

namespace dev::chat {

namespace {

// Names cycle by index: the first name changes every user and the surname every ten users, so each
// first-name and surname pair repeats every 90 users, and the trailing number keeps every name
// distinct.
const QStringList kFirstNames = {QStringLiteral("Ann"),   QStringLiteral("Bruno"), QStringLiteral("Chen"),
                                 QStringLiteral("Dalia"), QStringLiteral("Emeka"), QStringLiteral("Freya"),
                                 QStringLiteral("Goran"), QStringLiteral("Hana"),  QStringLiteral("Ivo"),
                                 QStringLiteral("Jun")};
const QStringList kSurnames = {QStringLiteral("Lindqvist"), QStringLiteral("Moreau"), QStringLiteral("Okafor"),
                               QStringLiteral("Petrov"),    QStringLiteral("Quinn"),  QStringLiteral("Rossi"),
                               QStringLiteral("Sato"),      QStringLiteral("Tanaka"), QStringLiteral("Varga")};

}  // namespace

Json seedGroup(ChatService &service, const Json &body) {
    const UserRow &owner = service.users().requireUser(optText(body, "owner_id"));
    const int count = boundedInt(body, "count", 100, 10000, "count");
    const QString prefix = optText(body, "prefix").isEmpty() ? QStringLiteral("seeded-group") : optText(body, "prefix");
    const QString name = optText(body, "name").isEmpty() ? QStringLiteral("Big Group") : optText(body, "name");
    // The prefix becomes part of the channel id, every user id and every email, so only letters,
    // digits, - and _ pass. Because the default is filled in first, an empty prefix never reaches
    // this check.
    for (const QChar c : prefix)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            throwInput(QStringLiteral("seed_group's \"prefix\" takes letters, digits, - and _"));

    // The owner is the only member passed to the channel operations; seeded users join below
    // through the seed writer, so none of them raises a member event.
    const QString cid = service.channels().getOrCreate(owner, QStringLiteral("messaging"), prefix,
                                                       Json{{"name", s(name)}, {"members", Json::array({s(owner.id)})}});
    SeedWriter &writer = service.seedWriter();
    const QString now = isoNow();
    Json ids = Json::array();
    // Every user and member row goes into one transaction, committed only after the loop finishes.
    Database::Transaction transaction(writer.db());
    for (int n = 0; n < count; ++n) {
        UserRow user;
        user.id = QStringLiteral("%1-%2").arg(prefix).arg(n);
        const QString userName = QStringLiteral("%1 %2 %3")
                                     .arg(kFirstNames[n % kFirstNames.size()], kSurnames[(n / 10) % kSurnames.size()])
                                     .arg(n);
        user.custom = {{"name", s(userName)}, {"email", s(QStringLiteral("%1.%2@example.test").arg(prefix).arg(n))}};
        user.createdAt = user.updatedAt = now;
        // An existing user row is left untouched, so a rerun with the same prefix keeps earlier
        // users while saving their membership again.
        if (!writer.user(user.id))
            writer.saveUser(user);
        MemberRow member;
        member.cid = cid;
        member.userId = user.id;
        member.createdAt = member.updatedAt = now;
        writer.saveMember(member);
        ids.push_back(s(user.id));
    }
    transaction.commit();
    // Ids come back in order from 0 to count - 1, including users that already existed.
    return {{"cid", s(cid)}, {"user_ids", ids}};
}

}  // namespace dev::chat
