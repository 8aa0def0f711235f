#pragma once
// Time in the organisation's time zone.

#include <QDateTime>

// The same instant as a date-time in "America/New_York". Throws std::runtime_error when
// the time-zone database lacks that zone.
QDateTime convertTimeToEST(const QDateTime &time);
