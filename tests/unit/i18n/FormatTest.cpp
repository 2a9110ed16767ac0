#include "i18n/Format.h"

#include "I18nTestEnvironment.h"
#include "i18n/Dictionary.h"
#include "i18n/RelativeTime.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

using namespace parlino::i18n;

namespace {

// Local time, as the formatters show it.
const QDateTime kMoment(QDate(2024, 3, 5), QTime(15, 7, 9));

DateFormatOptions options(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    QVariantMap map;
    for (const auto& [name, value] : fields)
        map.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return DateFormatOptions::fromVariantMap(map);
}

struct DateCase
{
    const char* name;
    DateFormatOptions options;
    const char* english;
    const char* turkish;
};

class DateFormats : public testing::TestWithParam<DateCase>
{
};

TEST_P(DateFormats, WriteEachLanguageItsOwnWay)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatDateTime(kMoment, c.options, Language::En).toStdString(), c.english)
        << dateTimePattern(Language::En, c.options).toStdString();
    EXPECT_EQ(formatDateTime(kMoment, c.options, Language::Tr).toStdString(), c.turkish)
        << dateTimePattern(Language::Tr, c.options).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, DateFormats,
    testing::Values(
        DateCase{"DateDefault", DateFormatOptions::dateDefault(), "March 05, 2024", "05 Mart 2024"},
        DateCase{"TimeDefault", DateFormatOptions::timeDefault(), "03:07 PM", "15:07"},
        DateCase{"DateTimeDefault", DateFormatOptions::dateTimeDefault(), "Mar 5, 2024, 3:07 PM",
                 "5 Mar 2024 15:07"},
        DateCase{"DayAndShortMonth", options({{"day", "2-digit"}, {"month", "short"}}), "Mar 05",
                 "05 Mar"},
        DateCase{"NumericDate",
                 options({{"day", "numeric"}, {"month", "numeric"}, {"year", "numeric"}}),
                 "3/5/2024", "05.03.2024"},
        DateCase{"NoFieldsIsNumericDate", DateFormatOptions{}, "3/5/2024", "05.03.2024"},
        DateCase{
            "LongWeekday",
            options(
                {{"weekday", "long"}, {"day", "numeric"}, {"month", "long"}, {"year", "numeric"}}),
            "Tuesday, March 5, 2024", "5 Mart 2024 Salı"},
        DateCase{"LongDateWithTime",
                 options({{"day", "numeric"},
                          {"month", "long"},
                          {"hour", "numeric"},
                          {"minute", "2-digit"}}),
                 "March 5 at 3:07 PM", "5 Mart 15:07"},
        DateCase{"SecondsIn24Hours",
                 [] {
                     auto o = options(
                         {{"hour", "2-digit"}, {"minute", "2-digit"}, {"second", "2-digit"}});
                     o.hour12 = false;
                     return o;
                 }(),
                 "15:07:09", "15:07:09"},
        DateCase{"StylesLongAndShort", options({{"dateStyle", "long"}, {"timeStyle", "short"}}),
                 "March 5, 2024 at 3:07 PM", "5 Mart 2024 15:07"},
        DateCase{"ShortDateStyle", options({{"dateStyle", "short"}}), "3/5/24", "5.03.2024"}),
    [](const testing::TestParamInfo<DateCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(DateValues, ParseTheUsualForms)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(parseDateValue(QStringLiteral("2024-03-05T12:00:00Z")), utc);
    EXPECT_EQ(parseDateValue(QStringLiteral("2024-03-05T15:00:00.000+03:00")), utc);
    EXPECT_EQ(parseDateValue(QStringLiteral("2024-03-05T12:00:00.1234567Z"))->toMSecsSinceEpoch(),
              utc.toMSecsSinceEpoch() + 123);
    EXPECT_EQ(parseDateValue(double(utc.toMSecsSinceEpoch())), utc);
    EXPECT_EQ(parseDateValue(qint64(utc.toMSecsSinceEpoch())), utc);
    EXPECT_EQ(parseDateValue(QStringLiteral("2024-03-05")),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(parseDateValue(utc), utc);
    for (const QVariant& bad :
         {QVariant(QStringLiteral("yesterday")), QVariant(), QVariant(std::nan("")),
          QVariant(1e300), QVariant(QStringLiteral("2024-13-45"))})
        EXPECT_FALSE(parseDateValue(bad)) << bad.toString().toStdString();
}

TEST(DateValues, UnparsableValueIsShownUnchanged)
{
    EXPECT_EQ(formatDate(QStringLiteral("soon"), DateFormatOptions::dateDefault(), Language::En),
              u"soon");
    EXPECT_EQ(formatTime(QStringLiteral(""), DateFormatOptions::timeDefault(), Language::Tr), u"");
}

struct NumberCase
{
    const char* name;
    double value;
    NumberFormatOptions options;
    const char* english;
    const char* turkish;
};

NumberFormatOptions numberOptions(const QVariantMap& map)
{
    return NumberFormatOptions::fromVariantMap(map);
}

class NumberFormats : public testing::TestWithParam<NumberCase>
{
};

TEST_P(NumberFormats, UseEachLanguageSeparators)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, c.options, Language::En).toStdString(), c.english);
    EXPECT_EQ(formatNumber(c.value, c.options, Language::Tr).toStdString(), c.turkish);
}

INSTANTIATE_TEST_SUITE_P(
    Options, NumberFormats,
    testing::Values(
        NumberCase{"Integer", 1234567, {}, "1,234,567", "1.234.567"},
        NumberCase{"ThreeFractionDigitsAtMost", 1234.56789, {}, "1,234.568", "1.234,568"},
        NumberCase{"TrailingZerosDropped", 2.5, {}, "2.5", "2,5"},
        NumberCase{"MinimumFractionDigits", 2.5, numberOptions({{"minimumFractionDigits", 2}}),
                   "2.50", "2,50"},
        NumberCase{"MaximumZero", 2.6, numberOptions({{"maximumFractionDigits", 0}}), "3", "3"},
        NumberCase{"NoGrouping", 12345, numberOptions({{"useGrouping", false}}), "12345", "12345"},
        NumberCase{"Percent", 0.426, numberOptions({{"style", "percent"}}), "43%", "%43"},
        NumberCase{"Negative", -1500.25, {}, "-1,500.25", "-1.500,25"},
        NumberCase{"NotANumber", std::nan(""), {}, "NaN", "NaN"}),
    [](const testing::TestParamInfo<NumberCase>& testCase) {
        return std::string(testCase.param.name);
    });

// A fixed "now" keeps these exact; the formatter takes it as an argument for that reason.
const QDateTime kNow(QDate(2024, 3, 13), QTime(12, 0), Qt::LocalTime);

struct RelativeCase
{
    const char* name;
    qint64 offsetMs;
    const char* english;
    const char* turkish; // nullptr: the dictionary's "just now"
};

class RelativeTimes : public testing::TestWithParam<RelativeCase>
{
};

TEST_P(RelativeTimes, RoundAndWordTheDistance)
{
    const auto& c = GetParam();
    const QDateTime value = kNow.addMSecs(c.offsetMs);
    EXPECT_EQ(formatRelativeTime(value, Language::En, kNow).toStdString(), c.english);
    const QString turkish =
        c.turkish ? QString::fromUtf8(c.turkish)
                  : translateIn(Language::Tr, QStringLiteral("notifications.time.justNow"));
    EXPECT_EQ(formatRelativeTime(value, Language::Tr, kNow), turkish);
}

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

INSTANTIATE_TEST_SUITE_P(
    Distances, RelativeTimes,
    testing::Values(
        RelativeCase{"Now", 0, "Just now", nullptr},
        RelativeCase{"HalfMinuteAgoRoundsToZero", -30 * kSecond, "Just now", nullptr},
        RelativeCase{"HalfMinuteAheadRoundsToOne", 30 * kSecond, "in 1 minute", "1 dakika sonra"},
        RelativeCase{"NinetySecondsAgo", -90 * kSecond, "1 minute ago", "1 dakika önce"},
        RelativeCase{"NinetySecondsAhead", 90 * kSecond, "in 2 minutes", "2 dakika sonra"},
        RelativeCase{"FiveMinutesAgo", -5 * kMinute, "5 minutes ago", "5 dakika önce"},
        RelativeCase{"AlmostAnHourAgo", -(59 * kMinute + 40 * kSecond), "1 hour ago",
                     "1 saat önce"},
        RelativeCase{"TwoHoursAhead", 2 * kHour, "in 2 hours", "2 saat sonra"},
        RelativeCase{"TwentyThreeHoursAgo", -23 * kHour, "23 hours ago", "23 saat önce"},
        RelativeCase{"ThirtySixHoursAgo", -36 * kHour, "yesterday", "dün"},
        RelativeCase{"ThirtySixHoursAheadRoundsUp", 36 * kHour, "in 2 days", "öbür gün"},
        RelativeCase{"ThirtyFiveHoursAhead", 35 * kHour, "tomorrow", "yarın"},
        RelativeCase{"TwoDaysAgo", -2 * kDay, "2 days ago", "evvelsi gün"},
        RelativeCase{"TwoDaysAhead", 2 * kDay, "in 2 days", "öbür gün"},
        RelativeCase{"SixAndAHalfDaysAgo", -(6 * kDay + 12 * kHour), "6 days ago", "6 gün önce"},
        RelativeCase{"SevenDaysAgo", -7 * kDay, "Mar 06", "06 Mar"},
        RelativeCase{"EightDaysAgo", -8 * kDay, "Mar 05", "05 Mar"},
        RelativeCase{"EightDaysAhead", 8 * kDay, "Mar 21", "21 Mar"}),
    [](const testing::TestParamInfo<RelativeCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(RelativeTime, UnparsableValueReadsJustNow)
{
    EXPECT_EQ(formatRelativeTime(QStringLiteral("garbage"), Language::En, kNow), u"Just now");
    EXPECT_EQ(formatRelativeTime(QVariant(), Language::Tr, kNow),
              translateIn(Language::Tr, QStringLiteral("notifications.time.justNow")));
}

TEST(RelativeTime, AcceptsTimestampsInTheWireForm)
{
    const QString wire = kNow.addSecs(-3 * 3600).toUTC().toString(Qt::ISODateWithMs);
    EXPECT_EQ(formatRelativeTime(wire, Language::En, kNow), u"3 hours ago");
}

} // namespace
