#pragma once

#include "i18n/Language.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace parlino::i18n {

enum class RelativeUnit { Minute, Hour, Day };

// "3 minutes ago", "in 1 hour", "yesterday"; Turkish "3 dakika önce", "1 saat sonra", "dün".
// Negative amounts lie in the past. Words replace numbers where the language has them (±1 day,
// and ±2 days in Turkish).
QString relativePhrase(Language language, RelativeUnit unit, qint64 amount);

// "Just now" within half a minute, then minutes, hours and days, and after a week the day and
// short month name. A value that does not parse also reads "Just now".
QString formatRelativeTime(const QVariant& value, std::optional<Language> language = std::nullopt,
                           const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace parlino::i18n
