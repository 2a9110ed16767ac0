#include "i18n/RelativeTime.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"

#include <QHash>
#include <cmath>

namespace parlino::i18n {

namespace {

// Rounds halves towards positive infinity: -0.5 gives 0, 1.5 gives 2.
qint64 roundHalfUp(double value)
{
    return qint64(std::floor(value + 0.5));
}

struct UnitWords
{
    QString singular;
    QString plural;
};

// The phrase set of one language, built once.
class RelativeTimeFormatter
{
public:
    explicit RelativeTimeFormatter(Language language)
        : m_language(language)
    {}

    QString format(RelativeUnit unit, qint64 amount) const
    {
        if (unit == RelativeUnit::Day) {
            if (auto word = dayWord(amount))
                return *word;
        }
        const qint64 count = amount < 0 ? -amount : amount;
        const QString number = QString::number(count);
        if (m_language == Language::Tr) {
            // Turkish nouns stay singular after a number.
            const QString noun = unit == RelativeUnit::Minute ? QStringLiteral("dakika")
                                 : unit == RelativeUnit::Hour ? QStringLiteral("saat")
                                                              : QStringLiteral("gün");
            return number + u' ' + noun +
                   (amount < 0 ? QStringLiteral(" önce") : QStringLiteral(" sonra"));
        }
        const UnitWords words = unit == RelativeUnit::Minute
                                    ? UnitWords{QStringLiteral("minute"), QStringLiteral("minutes")}
                                : unit == RelativeUnit::Hour
                                    ? UnitWords{QStringLiteral("hour"), QStringLiteral("hours")}
                                    : UnitWords{QStringLiteral("day"), QStringLiteral("days")};
        const QString phrase = number + u' ' + (count == 1 ? words.singular : words.plural);
        return amount < 0 ? phrase + QStringLiteral(" ago") : QStringLiteral("in ") + phrase;
    }

private:
    std::optional<QString> dayWord(qint64 amount) const
    {
        if (m_language == Language::En) {
            if (amount == -1)
                return QStringLiteral("yesterday");
            if (amount == 1)
                return QStringLiteral("tomorrow");
            return std::nullopt;
        }
        switch (amount) {
        case -2:
            return QStringLiteral("evvelsi gün");
        case -1:
            return QStringLiteral("dün");
        case 1:
            return QStringLiteral("yarın");
        case 2:
            return QStringLiteral("öbür gün");
        default:
            return std::nullopt;
        }
    }

    Language m_language;
};

const RelativeTimeFormatter& relativeTimeFormatter(Language language)
{
    static QHash<int, RelativeTimeFormatter> cache;
    auto it = cache.constFind(int(language));
    if (it == cache.constEnd())
        it = cache.insert(int(language), RelativeTimeFormatter(language));
    return it.value();
}

} // namespace

QString relativePhrase(Language language, RelativeUnit unit, qint64 amount)
{
    return relativeTimeFormatter(language).format(unit, amount);
}

QString formatRelativeTime(const QVariant& value, std::optional<Language> language,
                           const QDateTime& now)
{
    const Language lang = language ? *language : currentLocale();
    const auto moment = parseDateValue(value);
    if (!moment)
        return translateIn(lang, QStringLiteral("notifications.time.justNow"));
    const double difference = double(now.msecsTo(*moment));
    const qint64 minutes = roundHalfUp(difference / 60000.0);
    if (std::abs(minutes) < 1)
        return translateIn(lang, QStringLiteral("notifications.time.justNow"));
    if (std::abs(minutes) < 60)
        return relativePhrase(lang, RelativeUnit::Minute, minutes);
    const qint64 hours = roundHalfUp(double(minutes) / 60.0);
    if (std::abs(hours) < 24)
        return relativePhrase(lang, RelativeUnit::Hour, hours);
    const qint64 days = roundHalfUp(double(hours) / 24.0);
    if (std::abs(days) < 7)
        return relativePhrase(lang, RelativeUnit::Day, days);
    DateFormatOptions options;
    options.day = QStringLiteral("2-digit");
    options.month = QStringLiteral("short");
    return formatDate(*moment, options, lang);
}

} // namespace parlino::i18n
