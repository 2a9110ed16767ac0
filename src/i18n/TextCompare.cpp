#include "i18n/TextCompare.h"

#include <QCollator>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <memory>
#include <unicode/ucol.h>

Q_DECLARE_LOGGING_CATEGORY(lcI18n)

namespace parlino::i18n {

namespace {

struct CollatorCloser
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// ICU directly rather than QCollator: QCollator cannot ignore accents (it stops at ICU's
// secondary strength), and base sensitivity needs the primary one.
class Collator
{
public:
    Collator(Language language, const CollationOptions& options)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(ucol_open(language == Language::Tr ? "tr_TR" : "en_US", &status));
        if (U_FAILURE(status) || !m_collator) {
            qCWarning(lcI18n) << "[i18n] collator unavailable:" << u_errorName(status);
            m_collator.reset();
            m_fallback.setLocale(language == Language::Tr ? QLocale(QLocale::Turkish)
                                                          : QLocale(QLocale::English));
            m_fallback.setCaseSensitivity(Qt::CaseInsensitive);
            m_fallback.setNumericMode(options.numeric.value_or(false));
            return;
        }
        auto set = [&](UColAttribute attribute, UColAttributeValue value) {
            UErrorCode error = U_ZERO_ERROR;
            ucol_setAttribute(m_collator.get(), attribute, value, &error);
        };
        const QString& sensitivity = options.sensitivity;
        if (sensitivity == u"base") {
            set(UCOL_STRENGTH, UCOL_PRIMARY);
        } else if (sensitivity == u"accent") {
            set(UCOL_STRENGTH, UCOL_SECONDARY);
        } else if (sensitivity == u"case") {
            set(UCOL_STRENGTH, UCOL_PRIMARY);
            set(UCOL_CASE_LEVEL, UCOL_ON);
        } else if (sensitivity == u"variant") {
            set(UCOL_STRENGTH, UCOL_TERTIARY);
        }
        if (options.numeric)
            set(UCOL_NUMERIC_COLLATION, *options.numeric ? UCOL_ON : UCOL_OFF);
        if (options.ignorePunctuation)
            set(UCOL_ALTERNATE_HANDLING,
                *options.ignorePunctuation ? UCOL_SHIFTED : UCOL_NON_IGNORABLE);
        if (options.caseFirst == u"upper")
            set(UCOL_CASE_FIRST, UCOL_UPPER_FIRST);
        else if (options.caseFirst == u"lower")
            set(UCOL_CASE_FIRST, UCOL_LOWER_FIRST);
        else if (options.caseFirst == u"false")
            set(UCOL_CASE_FIRST, UCOL_OFF);
    }

    int compare(const QString& left, const QString& right) const
    {
        if (!m_collator)
            return m_fallback.compare(left, right);
        const UCollationResult result = ucol_strcoll(
            m_collator.get(), reinterpret_cast<const UChar*>(left.utf16()), int32_t(left.size()),
            reinterpret_cast<const UChar*>(right.utf16()), int32_t(right.size()));
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }

    QByteArray sortKey(const QString& text) const
    {
        // Without ICU the order is only close: case folded, accents kept.
        if (!m_collator)
            return text.toCaseFolded().toUtf8();
        const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
        // Most names fit the buffer on the stack; the key is then copied at its own size.
        uint8_t buffer[256];
        int32_t length = ucol_getSortKey(m_collator.get(), chars, int32_t(text.size()), buffer,
                                         int32_t(sizeof buffer));
        if (length <= int32_t(sizeof buffer))
            return QByteArray(reinterpret_cast<const char*>(buffer), qMax(0, length - 1));
        QByteArray key(length, Qt::Uninitialized);
        length = ucol_getSortKey(m_collator.get(), chars, int32_t(text.size()),
                                 reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        // The key ends with a zero byte that a byte comparison need not see.
        key.resize(qMax(0, length - 1));
        return key;
    }

private:
    std::unique_ptr<UCollator, CollatorCloser> m_collator;
    QCollator m_fallback;
};

const Collator& collator(Language language, const CollationOptions& options)
{
    // Sorting member lists compares thousands of pairs; one collator per (language, options).
    // Most comparisons use the defaults, found without building a key.
    const bool defaults = options.sensitivity == u"base" && options.numeric == true &&
                          !options.ignorePunctuation && options.caseFirst.isEmpty();
    if (defaults) {
        static const Collator english(Language::En, options);
        static const Collator turkish(Language::Tr, options);
        return language == Language::Tr ? turkish : english;
    }
    static QHash<QString, std::shared_ptr<const Collator>> cache;
    const QString key =
        QString::fromUtf8(QJsonDocument(QJsonArray{languageCode(language), options.toJson()})
                              .toJson(QJsonDocument::Compact));
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, std::make_shared<const Collator>(language, options));
    return *it.value();
}

} // namespace

CollationOptions CollationOptions::fromVariantMap(const QVariantMap& map)
{
    CollationOptions options;
    const QString sensitivity = map.value(QStringLiteral("sensitivity")).toString();
    if (sensitivity == u"base" || sensitivity == u"accent" || sensitivity == u"case" ||
        sensitivity == u"variant")
        options.sensitivity = sensitivity;
    const QString caseFirst = map.value(QStringLiteral("caseFirst")).toString();
    if (caseFirst == u"upper" || caseFirst == u"lower" || caseFirst == u"false")
        options.caseFirst = caseFirst;
    const QVariant numeric = map.value(QStringLiteral("numeric"));
    if (numeric.typeId() == QMetaType::Bool)
        options.numeric = numeric.toBool();
    const QVariant ignorePunctuation = map.value(QStringLiteral("ignorePunctuation"));
    if (ignorePunctuation.typeId() == QMetaType::Bool)
        options.ignorePunctuation = ignorePunctuation.toBool();
    return options;
}

CollationOptions CollationOptions::overlay(CollationOptions base, const CollationOptions& extra)
{
    if (!extra.sensitivity.isEmpty())
        base.sensitivity = extra.sensitivity;
    if (extra.numeric)
        base.numeric = extra.numeric;
    if (extra.ignorePunctuation)
        base.ignorePunctuation = extra.ignorePunctuation;
    if (!extra.caseFirst.isEmpty())
        base.caseFirst = extra.caseFirst;
    return base;
}

QJsonObject CollationOptions::toJson() const
{
    QJsonObject json;
    if (!sensitivity.isEmpty())
        json.insert(QLatin1String("sensitivity"), sensitivity);
    if (numeric)
        json.insert(QLatin1String("numeric"), *numeric);
    if (ignorePunctuation)
        json.insert(QLatin1String("ignorePunctuation"), *ignorePunctuation);
    if (!caseFirst.isEmpty())
        json.insert(QLatin1String("caseFirst"), caseFirst);
    return json;
}

int compareText(const QString& left, const QString& right, std::optional<Language> language,
                const CollationOptions& extra)
{
    CollationOptions defaults;
    defaults.sensitivity = QStringLiteral("base");
    defaults.numeric = true;
    const CollationOptions options = CollationOptions::overlay(defaults, extra);
    return collator(language ? *language : currentLocale(), options).compare(left, right);
}

QByteArray textSortKey(const QString& text, std::optional<Language> language)
{
    CollationOptions defaults;
    defaults.sensitivity = QStringLiteral("base");
    defaults.numeric = true;
    return collator(language ? *language : currentLocale(), defaults).sortKey(text);
}

QString toLocaleLower(const QString& text, std::optional<Language> language)
{
    const Language lang = language ? *language : currentLocale();
    // Built once: matching mention suggestions lower-cases every member's names per keystroke.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return (lang == Language::Tr ? turkish : english).toLower(text);
}

} // namespace parlino::i18n
