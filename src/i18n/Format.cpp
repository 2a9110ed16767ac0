/*
 * Formats dates and numbers in English or Turkish from string options checked against fixed lists
 * of allowed values. Date options become a Qt pattern through dateTimePattern, either from
 * dateStyle and timeStyle presets or from individual fields ordered per language, and the locale
 * and pattern are cached per language and options JSON. parseDateValue accepts date-times, dates,
 * epoch milliseconds and ISO or RFC 2822 strings, and the moment is then shown in local time.
 * Numbers go through a cached locale with clamped fraction digits and then lose trailing zeros.
 * formatGateBytes scales byte counts by 1024 up to GB.
 */
#include "i18n/Format.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcI18n)

namespace parlino::i18n {

namespace {

// Allowed values per option; takeChoice drops anything else with a warning.
const QStringList kNumericWidths = {QStringLiteral("numeric"), QStringLiteral("2-digit")};
const QStringList kMonthWidths = {QStringLiteral("numeric"), QStringLiteral("2-digit"),
                                  QStringLiteral("narrow"), QStringLiteral("short"),
                                  QStringLiteral("long")};
const QStringList kTextWidths = {QStringLiteral("narrow"), QStringLiteral("short"),
                                 QStringLiteral("long")};
const QStringList kStyles = {QStringLiteral("full"), QStringLiteral("long"),
                             QStringLiteral("medium"), QStringLiteral("short")};

// Month and weekday names, separators and the AM/PM text come from this locale.
QLocale qtLocale(Language language)
{
    return language == Language::Tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                    : QLocale(QLocale::English, QLocale::UnitedStates);
}

Language orCurrent(std::optional<Language> language)
{
    return language ? *language : currentLocale();
}

// The language code and the options as one compact JSON array; QJsonObject keeps its keys sorted,
// so equal options give equal keys whatever order they were set in.
QString cacheKey(Language language, const QJsonObject& options)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{languageCode(language), options}).toJson(QJsonDocument::Compact));
}

// Leaves the field untouched when the key is absent or null; otherwise the text must be in
// allowed, e.g. month "wide" is logged and ignored.
void takeChoice(const QVariantMap& map, const char* name, const QStringList& allowed,
                QString& field)
{
    const QVariant value = map.value(QLatin1String(name));
    if (!value.isValid() || value.isNull())
        return;
    const QString text = value.toString();
    if (allowed.contains(text))
        field = text;
    else
        qCWarning(lcI18n) << "[i18n] ignored format option" << name << text;
}

// Date part of a field-based pattern, ordered the way each language writes it.
QString datePart(Language language, const DateFormatOptions& o)
{
    const bool textMonth = o.month == u"short" || o.month == u"long" || o.month == u"narrow";
    const QString weekday = o.weekday.isEmpty()    ? QString()
                            : o.weekday == u"long" ? QStringLiteral("dddd")
                                                   : QStringLiteral("ddd");
    const QString year = o.year.isEmpty()       ? QString()
                         : o.year == u"2-digit" ? QStringLiteral("yy")
                                                : QStringLiteral("yyyy");
    QString day = o.day.isEmpty()       ? QString()
                  : o.day == u"2-digit" ? QStringLiteral("dd")
                                        : QStringLiteral("d");
    QString month;
    if (o.month == u"long")
        month = QStringLiteral("MMMM");
    else if (textMonth)
        month = QStringLiteral("MMM");
    else if (o.month == u"2-digit")
        month = QStringLiteral("MM");
    else if (!o.month.isEmpty())
        month = QStringLiteral("M");

    // Without a month the present parts are joined by spaces in weekday, day, year order, e.g. day
    // and year give "d yyyy".
    if (month.isEmpty()) {
        const QStringList parts = QStringList{weekday, day, year};
        QStringList present;
        for (const QString& part : parts)
            if (!part.isEmpty())
                present << part;
        return present.join(u' ');
    }

    // English text months read "MMM d, yyyy", or "MMM yyyy" with no day; numeric ones "M/d/yyyy";
    // a weekday goes in front with a comma.
    if (language == Language::En) {
        QString text;
        if (textMonth) {
            text = month;
            if (!day.isEmpty())
                text += u' ' + day;
            if (!year.isEmpty())
                text += (day.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) + year;
        } else {
            QStringList present{month};
            if (!day.isEmpty())
                present << day;
            if (!year.isEmpty())
                present << year;
            text = present.join(u'/');
        }
        return weekday.isEmpty() ? text : weekday + QStringLiteral(", ") + text;
    }

    // Turkish text months read "d MMM yyyy"; numeric dates join with dots and always show the
    // month as "MM"; a weekday goes after the date.
    QString text;
    if (textMonth) {
        text = day.isEmpty() ? month : day + u' ' + month;
        if (!year.isEmpty())
            text += u' ' + year;
    } else {
        // Turkish numeric dates keep two-digit day and month: 05.03.2024.
        if (!day.isEmpty())
            day = QStringLiteral("dd");
        QStringList present;
        if (!day.isEmpty())
            present << day;
        present << QStringLiteral("MM");
        if (!year.isEmpty())
            present << year;
        text = present.join(u'.');
    }
    return weekday.isEmpty() ? text : text + u' ' + weekday;
}

QString timePart(Language language, const DateFormatOptions& o)
{
    if (o.hour.isEmpty() && o.minute.isEmpty() && o.second.isEmpty())
        return {};
    // hour12 overrides the language default, which is 12-hour for English and 24-hour for Turkish;
    // 24-hour always uses "HH" whatever the width.
    const bool twelveHour = o.hour12.value_or(language == Language::En);
    QString text;
    if (!o.hour.isEmpty()) {
        if (twelveHour)
            text = o.hour == u"2-digit" ? QStringLiteral("hh") : QStringLiteral("h");
        else
            text = QStringLiteral("HH");
    }
    if (!o.minute.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("mm");
    if (!o.second.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("ss");
    // The AM/PM marker comes only with an hour in 12-hour form: after the time in English, before
    // it in Turkish, e.g. "AP h:mm".
    if (!twelveHour || o.hour.isEmpty())
        return text;
    return language == Language::En ? text + QStringLiteral(" AP") : QStringLiteral("AP ") + text;
}

// Only checked style names reach here; anything other than full, long or medium gets the short
// pattern, e.g. Turkish short gives "d.MM.yyyy".
QString styledDate(Language language, const QString& style)
{
    if (language == Language::En) {
        if (style == u"full")
            return QStringLiteral("dddd, MMMM d, yyyy");
        if (style == u"long")
            return QStringLiteral("MMMM d, yyyy");
        if (style == u"medium")
            return QStringLiteral("MMM d, yyyy");
        return QStringLiteral("M/d/yy");
    }
    if (style == u"full")
        return QStringLiteral("d MMMM yyyy dddd");
    if (style == u"long")
        return QStringLiteral("d MMMM yyyy");
    if (style == u"medium")
        return QStringLiteral("d MMM yyyy");
    return QStringLiteral("d.MM.yyyy");
}

// short drops seconds, full and long add the zone abbreviation "t", e.g. English medium gives
// "h:mm:ss AP" and Turkish long "HH:mm:ss t".
QString styledTime(Language language, const QString& style, std::optional<bool> hour12)
{
    const bool twelveHour = hour12.value_or(language == Language::En);
    QString text = twelveHour ? QStringLiteral("h:mm") : QStringLiteral("HH:mm");
    if (style != u"short")
        text += QStringLiteral(":ss");
    if (twelveHour)
        text =
            language == Language::En ? text + QStringLiteral(" AP") : QStringLiteral("AP ") + text;
    if (style == u"full" || style == u"long")
        text += QStringLiteral(" t");
    return text;
}

// English joins a long date to its time with "at", shorter ones with a comma.
QString joinDateAndTime(Language language, const QString& date, const QString& time, bool longDate)
{
    if (date.isEmpty())
        return time;
    if (time.isEmpty())
        return date;
    if (language == Language::Tr)
        return date + u' ' + time;
    return date + (longDate ? QStringLiteral(" 'at' ") : QStringLiteral(", ")) + time;
}

struct DateTimeFormatter
{
    QLocale locale;
    QString pattern;
};

// The cache has no eviction, so every distinct language and option set stays for the life of the
// process.
const DateTimeFormatter& dateTimeFormatter(Language language, const DateFormatOptions& options)
{
    // Built once per (language, options): the timeline formats every timestamp it shows.
    static QHash<QString, DateTimeFormatter> cache;
    const QString key = cacheKey(language, options.toJson());
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, {qtLocale(language), dateTimePattern(language, options)});
    return it.value();
}

QString formatDateValue(const QVariant& value, const DateFormatOptions& options,
                        std::optional<Language> language)
{
    // Values that cannot be read as a moment are shown as their own string form, e.g. "soon"
    // prints as is.
    const auto moment = parseDateValue(value);
    if (!moment)
        return value.toString();
    const auto& formatter = dateTimeFormatter(orCurrent(language), options);
    // The moment is converted to local time first, whatever zone it was parsed in.
    return formatter.locale.toString(moment->toLocalTime(), formatter.pattern);
}

struct NumberFormatter
{
    QLocale locale;
    bool percent = false;
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 3;
};

const NumberFormatter& numberFormatter(Language language, const NumberFormatOptions& options)
{
    static QHash<QString, NumberFormatter> cache;
    const QString key = cacheKey(language, options.toJson());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    // Percent defaults to no fraction digits and decimal to three; the maximum never falls below
    // the minimum and both stay within 0 to 20, e.g. minimum 4 with no maximum gives maximum 4.
    NumberFormatter formatter;
    formatter.locale = qtLocale(language);
    if (!options.useGrouping)
        formatter.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    formatter.percent = options.style == u"percent";
    const int defaultMaximum = formatter.percent ? 0 : 3;
    formatter.minimumFractionDigits = std::clamp(options.minimumFractionDigits.value_or(0), 0, 20);
    formatter.maximumFractionDigits =
        std::clamp(options.maximumFractionDigits.value_or(
                       std::max(defaultMaximum, formatter.minimumFractionDigits)),
                   formatter.minimumFractionDigits, 20);
    return cache.insert(key, formatter).value();
}

} // namespace

// Traced through datePart: English "MMMM dd, yyyy", Turkish "dd MMMM yyyy".
DateFormatOptions DateFormatOptions::dateDefault()
{
    DateFormatOptions options;
    options.day = QStringLiteral("2-digit");
    options.month = QStringLiteral("long");
    options.year = QStringLiteral("numeric");
    return options;
}

DateFormatOptions DateFormatOptions::timeDefault()
{
    DateFormatOptions options;
    options.hour = QStringLiteral("2-digit");
    options.minute = QStringLiteral("2-digit");
    return options;
}

// English gives "MMM d, yyyy, h:mm AP": medium is not a long date, so the comma joins rather than
// "at".
DateFormatOptions DateFormatOptions::dateTimeDefault()
{
    DateFormatOptions options;
    options.dateStyle = QStringLiteral("medium");
    options.timeStyle = QStringLiteral("short");
    return options;
}

DateFormatOptions DateFormatOptions::fromVariantMap(const QVariantMap& map)
{
    DateFormatOptions options;
    takeChoice(map, "weekday", kTextWidths, options.weekday);
    takeChoice(map, "year", kNumericWidths, options.year);
    takeChoice(map, "month", kMonthWidths, options.month);
    takeChoice(map, "day", kNumericWidths, options.day);
    takeChoice(map, "hour", kNumericWidths, options.hour);
    takeChoice(map, "minute", kNumericWidths, options.minute);
    takeChoice(map, "second", kNumericWidths, options.second);
    takeChoice(map, "dateStyle", kStyles, options.dateStyle);
    takeChoice(map, "timeStyle", kStyles, options.timeStyle);
    // hour12 is taken only when it is a real bool; a string such as "true" is ignored without a
    // warning.
    const QVariant hour12 = map.value(QStringLiteral("hour12"));
    if (hour12.typeId() == QMetaType::Bool)
        options.hour12 = hour12.toBool();
    return options;
}

// Only set fields are written, so unset options never change the cache key.
QJsonObject DateFormatOptions::toJson() const
{
    QJsonObject json;
    const std::pair<const char*, const QString*> fields[] = {
        {"weekday", &weekday}, {"year", &year},           {"month", &month},
        {"day", &day},         {"hour", &hour},           {"minute", &minute},
        {"second", &second},   {"dateStyle", &dateStyle}, {"timeStyle", &timeStyle}};
    for (const auto& [name, value] : fields)
        if (!value->isEmpty())
            json.insert(QLatin1String(name), *value);
    if (hour12)
        json.insert(QLatin1String("hour12"), *hour12);
    return json;
}

NumberFormatOptions NumberFormatOptions::fromVariantMap(const QVariantMap& map)
{
    NumberFormatOptions options;
    takeChoice(map, "style", {QStringLiteral("decimal"), QStringLiteral("percent")}, options.style);
    // Anything toInt reads as 0 to 20 is taken, numeric strings included; other present values are
    // logged and the field stays unset.
    for (auto [name, field] :
         {std::pair{"minimumFractionDigits", &options.minimumFractionDigits},
          std::pair{"maximumFractionDigits", &options.maximumFractionDigits}}) {
        const QVariant value = map.value(QLatin1String(name));
        bool ok = false;
        const int digits = value.toInt(&ok);
        if (value.isValid() && ok && digits >= 0 && digits <= 20)
            *field = digits;
        else if (value.isValid())
            qCWarning(lcI18n) << "[i18n] ignored number option" << name << value;
    }
    const QVariant grouping = map.value(QStringLiteral("useGrouping"));
    if (grouping.typeId() == QMetaType::Bool)
        options.useGrouping = grouping.toBool();
    return options;
}

QJsonObject NumberFormatOptions::toJson() const
{
    // style and useGrouping are always written; fraction digits only when set.
    QJsonObject json{{QLatin1String("style"), style}, {QLatin1String("useGrouping"), useGrouping}};
    if (minimumFractionDigits)
        json.insert(QLatin1String("minimumFractionDigits"), *minimumFractionDigits);
    if (maximumFractionDigits)
        json.insert(QLatin1String("maximumFractionDigits"), *maximumFractionDigits);
    return json;
}

std::optional<QDateTime> parseDateValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? std::optional(moment) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? std::optional(date.startOfDay()) : std::nullopt;
    }
    // Numbers are epoch milliseconds in UTC; the qint64 conversion cuts any fraction of a
    // millisecond toward zero.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double milliseconds = value.toDouble();
        // The range a JavaScript date accepts: 100 million days either side of the epoch.
        if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 8.64e15)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // A bare date is midnight UTC, as web code reads it; a date with a time and no offset is
        // local time.
        static const QRegularExpression dateOnly(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
        // E.g. "2024-03-05" becomes midnight UTC, which formatDateValue shows in local time,
        // possibly as the previous day.
        if (dateOnly.match(text).hasMatch()) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            return date.isValid() ? std::optional(QDateTime(date, QTime(0, 0), Qt::UTC))
                                  : std::nullopt;
        }
        // Other strings try ISO 8601 with milliseconds, then RFC 2822; anything else is not a
        // date.
        QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid())
            moment = QDateTime::fromString(text, Qt::RFC2822Date);
        return moment.isValid() ? std::optional(moment) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString dateTimePattern(Language language, const DateFormatOptions& options)
{
    // A style on either side wins: the individual fields are then ignored, hour12 aside.
    if (!options.dateStyle.isEmpty() || !options.timeStyle.isEmpty()) {
        const QString date =
            options.dateStyle.isEmpty() ? QString() : styledDate(language, options.dateStyle);
        const QString time = options.timeStyle.isEmpty()
                                 ? QString()
                                 : styledTime(language, options.timeStyle, options.hour12);
        const bool longDate = options.dateStyle == u"full" || options.dateStyle == u"long";
        return joinDateAndTime(language, date, time, longDate);
    }
    DateFormatOptions fields = options;
    const bool anyField = !(fields.weekday + fields.year + fields.month + fields.day + fields.hour +
                            fields.minute + fields.second)
                               .isEmpty();
    // With no style and no field the default is a numeric date, e.g. English "M/d/yyyy", Turkish
    // "dd.MM.yyyy".
    if (!anyField) {
        fields.year = fields.month = fields.day = QStringLiteral("numeric");
    }
    // A long month or weekday makes English join the time with "at".
    const bool longDate = fields.month == u"long" || fields.weekday == u"long";
    return joinDateAndTime(language, datePart(language, fields), timePart(language, fields),
                           longDate);
}

// The three entry points behave the same; only the options passed decide whether a date, a time or
// both appear.
QString formatDate(const QVariant& value, const DateFormatOptions& options,
                   std::optional<Language> language)
{
    return formatDateValue(value, options, language);
}

QString formatTime(const QVariant& value, const DateFormatOptions& options,
                   std::optional<Language> language)
{
    return formatDateValue(value, options, language);
}

QString formatDateTime(const QVariant& value, const DateFormatOptions& options,
                       std::optional<Language> language)
{
    return formatDateValue(value, options, language);
}

QString formatNumber(double number, const NumberFormatOptions& options,
                     std::optional<Language> language)
{
    const Language lang = orCurrent(language);
    // NaN returns before any formatter, so it never gets a percent sign.
    if (std::isnan(number))
        return QStringLiteral("NaN");
    const auto& formatter = numberFormatter(lang, options);
    QString text;
    if (std::isinf(number)) {
        text = number < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    } else {
        // E.g. decimal 2.5 with three digits prints "2.500" and trims to "2.5"; 2.0 trims past the
        // point to "2". lastIndexOf finds the decimal point, since grouping separators appear only
        // before it.
        const double scaled = formatter.percent ? number * 100.0 : number;
        text = formatter.locale.toString(scaled, 'f', formatter.maximumFractionDigits);
        // Trailing zeros go, down to the minimum number of fraction digits.
        const QString point = formatter.locale.decimalPoint();
        const qsizetype pointAt = text.lastIndexOf(point);
        if (pointAt >= 0) {
            qsizetype end = text.size();
            while (end - pointAt - point.size() > formatter.minimumFractionDigits &&
                   text.at(end - 1) == u'0')
                --end;
            if (end - pointAt - point.size() == 0)
                end = pointAt;
            text.truncate(end);
        }
        // A small negative such as -0.0001 with three digits prints "-0.000", trims to "-0" and is
        // shown as "0".
        if (text == u"-0")
            text = QStringLiteral("0");
    }
    if (!formatter.percent)
        return text;
    // E.g. percent 0.25 scales to 25 and shows as "25%" in English, "%25" in Turkish.
    return lang == Language::En ? text + u'%' : u'%' + text;
}

} // namespace parlino::i18n

namespace parlino::i18n {

// Steps of 1024 up to GB: 1536 gives "1.5 KB", bytes stay whole as in "512 B", and larger sizes
// stay in GB. Non-finite, zero and negative values give "0 B".
QString formatGateBytes(double bytes)
{
    if (!std::isfinite(bytes) || bytes <= 0)
        return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    return QString::number(bytes, 'f', unit == 0 ? 0 : 1) + u' ' + QLatin1String(units[unit]);
}

} // namespace parlino::i18n
