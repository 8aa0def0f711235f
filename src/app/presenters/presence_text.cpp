/*
 * relativeTimePhrase picks the largest fitting unit from kSteps and formats it with one shared
 * English ICU formatter, and presenceLine puts the localized online or last-seen text around it.
 * PresenceLine exposes that text to QML. Each instance listens to one process-wide 30-second timer
 * and re-emits textChanged only while it is offline with a valid last-active time. text() takes
 * localizations from the object's engine, or builds the system's for each call when there is none.
 */
#include "presenters/presence_text.h"

#include "l10n/app_localizations.h"

#include <QTimer>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Every shown presence line moves on together, twice a minute: one timer for all of them.
QTimer &refreshTimer() {
    // Allocated on the first call and kept, with no parent, for the rest of the process.
    static QTimer *timer = [] {
        auto *t = new QTimer;
        t->setInterval(30'000);
        t->start();
        return t;
    }();
    return *timer;
}

struct Step {
    qint64 seconds;
    URelativeDateTimeUnit unit;
};

// The largest unit that fits wins: 90 seconds read as "1 minute ago".
constexpr Step kSteps[] = {
    {365 * 86400, UDAT_REL_UNIT_YEAR}, {30 * 86400, UDAT_REL_UNIT_MONTH}, {7 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},        {3600, UDAT_REL_UNIT_HOUR},        {60, UDAT_REL_UNIT_MINUTE},
    {1, UDAT_REL_UNIT_SECOND},
};

}  // namespace

QString relativeTimePhrase(const QDateTime &then, const QDateTime &now) {
    // Negative when `then` lies after `now`, which falls into the "now" branch.
    const qint64 elapsed = then.secsTo(now);
    // Made once: building a formatter loads ICU's locale data, and every shown row asks.
    static const std::unique_ptr<icu::RelativeDateTimeFormatter> shared = [] {
        UErrorCode made = U_ZERO_ERROR;
        auto f = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale::getEnglish(), made);
        return U_FAILURE(made) ? nullptr : std::move(f);
    }();
    // If the formatter could not be made, every phrase is empty.
    if (!shared)
        return {};
    const icu::RelativeDateTimeFormatter &formatter = *shared;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    if (elapsed < 1) {
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    } else {
        for (const Step &step : kSteps) {
            if (elapsed < step.seconds)
                continue;
            // Integer division truncates, and the negative value selects the past direction: 90 s
            // gives 90/60 = 1, "1 minute ago"; 3599 s gives 59 minutes.
            formatter.formatNumeric(-double(elapsed / step.seconds), step.unit, out, status);
            break;
        }
    }
    if (U_FAILURE(status))
        return {};
    // UnicodeString holds UTF-16 code units, the same layout as QChar, so the buffer is copied as
    // it is.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString presenceLine(bool online, const QDateTime &lastActive, const AppLocalizations &texts, const QDateTime &now) {
    if (online)
        return texts.online();
    if (!lastActive.isValid())
        return {};
    return texts.lastSeen() + QLatin1Char(' ') + relativeTimePhrase(lastActive, now);
}

PresenceLine::PresenceLine(QObject *parent) : QObject(parent) {
    // Only an offline line with a time can age, so only those wake their views.
    connect(&refreshTimer(), &QTimer::timeout, this, [this] {
        if (!m_online && m_lastActive.isValid())
            emit textChanged();
    });
}

void PresenceLine::setOnline(bool online) {
    if (online == m_online)
        return;
    m_online = online;
    emit textChanged();
}

void PresenceLine::setLastActive(const QDateTime &lastActive) {
    if (lastActive == m_lastActive)
        return;
    m_lastActive = lastActive;
    emit textChanged();
}

QString PresenceLine::text() const {
    const AppLocalizations *texts = AppLocalizations::of(this);
    // Used when the object was not created by an engine that provides localizations.
    std::unique_ptr<AppLocalizations> fallback;
    if (!texts) {
        fallback = AppLocalizations::forSystem();
        texts = fallback.get();
    }
    return presenceLine(m_online, m_lastActive, *texts, QDateTime::currentDateTimeUtc());
}
