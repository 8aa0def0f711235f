#pragma once
// Password storage with argon2id; plain passwords never leave these two functions.

#include <QString>

namespace dev::password {

QString hash(const QString &plain);
bool verify(const QString &encoded, const QString &plain);

}  // namespace dev::password
