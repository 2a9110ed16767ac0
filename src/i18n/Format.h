#pragma once

#include "i18n/Language.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace parlino::i18n {

// Date and time fields in the vocabulary web code uses ("numeric", "2-digit", "short", "long";
// dateStyle/timeStyle "full", "long", "medium", "short"). Unset fields are left out. Styles win
// over fields; options without any field show the numeric date.
struct DateFormatOptions
{
    QString weekday;
    QString year;
    QString month;
    QString day;
    QString hour;
    QString minute;
    QString second;
    std::optional<bool> hour12;
    QString dateStyle;
    QString timeStyle;

    static DateFormatOptions dateDefault();     // day 2-digit, month long, year numeric
    static DateFormatOptions timeDefault();     // hour 2-digit, minute 2-digit
    static DateFormatOptions dateTimeDefault(); // dateStyle medium, timeStyle short
    // Unknown names and values are ignored (and logged) rather than guessed.
    static DateFormatOptions fromVariantMap(const QVariantMap& map);
    QJsonObject toJson() const;
};

struct NumberFormatOptions
{
    QString style = QStringLiteral("decimal"); // "decimal" or "percent"
    std::optional<int> minimumFractionDigits;
    std::optional<int> maximumFractionDigits;
    bool useGrouping = true;

    static NumberFormatOptions fromVariantMap(const QVariantMap& map);
    QJsonObject toJson() const;
};

// A point in time from a QDateTime, a QDate, milliseconds since the epoch or an ISO-8601 text;
// nothing when the value does not parse.
std::optional<QDateTime> parseDateValue(const QVariant& value);

// Each gives the value's own text unchanged when it does not parse as a date.
QString formatDate(const QVariant& value,
                   const DateFormatOptions& options = DateFormatOptions::dateDefault(),
                   std::optional<Language> language = std::nullopt);
QString formatTime(const QVariant& value,
                   const DateFormatOptions& options = DateFormatOptions::timeDefault(),
                   std::optional<Language> language = std::nullopt);
QString formatDateTime(const QVariant& value,
                       const DateFormatOptions& options = DateFormatOptions::dateTimeDefault(),
                       std::optional<Language> language = std::nullopt);
QString formatNumber(double number, const NumberFormatOptions& options = {},
                     std::optional<Language> language = std::nullopt);

// The Qt date-time pattern the options give in a language (exposed for tests and diagnostics).
QString dateTimePattern(Language language, const DateFormatOptions& options);

} // namespace parlino::i18n

namespace parlino::i18n {

// Sizes on the startup update gate: "0 B" for nothing, else B, KB, MB or GB in steps of 1024,
// whole bytes and one decimal above them ("1.5 MB").
QString formatGateBytes(double bytes);

} // namespace parlino::i18n
