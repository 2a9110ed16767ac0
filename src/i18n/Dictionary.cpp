/*
 * Loads the English and Turkish text tables from JSON, looks keys up with a fallback to Turkish,
 * and renders entries by replacing {name} slots with given values. lookup returns the entry
 * together with the table it came from and its template rule from findTemplate. translateIn
 * returns the key itself when nothing usable is found. renderMessage fills slots through
 * messageValueText and, for template entries, falls back to missingValueText. The builtin
 * dictionary is built from the resource files on first use and shared by the free functions.
 */
#include "i18n/Dictionary.h"

#include "i18n/MessageTemplates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

Q_LOGGING_CATEGORY(lcI18n, "parlino.i18n")

namespace parlino::i18n {

namespace {

// Only string values are kept; anything else is logged with the table name and key and left out,
// so its lookup falls back to Turkish or to the key.
QHash<QString, QString> readTable(const QJsonObject& object, const char* name)
{
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
        else
            qCWarning(lcI18n) << "[i18n] skipped a non-text entry in" << name << it.key();
    }
    return table;
}

// Any failure to open or parse returns an empty object, which gives an empty table rather than an
// error.
QJsonObject readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcI18n) << "[i18n] dictionary missing:" << path;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcI18n) << "[i18n] dictionary is not a JSON object:" << path
                          << error.errorString();
        return {};
    }
    return document.object();
}

// Words the two conditional templates and the actor headlines put in place of a missing value.
QString someone(Language language)
{
    return language == Language::En ? QStringLiteral("Someone") : QStringLiteral("Birisi");
}

QString unlimited(Language language)
{
    return language == Language::En ? QStringLiteral("unlimited") : QStringLiteral("sınırsız");
}

// An empty string counts as absent here, unlike messageValueText, which returns it as given.
std::optional<QString> givenText(const QVariantMap& values, const QString& name)
{
    auto text = messageValueText(values.value(name));
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// "Updating Parlino · v{version}" without a version reads "Updating Parlino".
QString withoutVersionSuffix(QString text)
{
    static const QRegularExpression suffix(QStringLiteral(R"(\s*·?\s*v?\{version\})"));
    return text.remove(suffix).trimmed();
}

// Entries without a template rule leave a missing slot empty. For templates, the invite-uses key
// turns a missing max into the unlimited word; other slots take what missingValueFor prescribes,
// in the entry's language.
QString missingValueText(const MessageEntry& entry, const QString& slot)
{
    if (!entry.templateRule)
        return {};
    if (entry.key == kInviteUsesKey && slot == u"max")
        return unlimited(entry.language);
    switch (missingValueFor(entry.key, slot)) {
    case MissingValue::Zero:
        return QStringLiteral("0");
    case MissingValue::Someone:
        return someone(entry.language);
    case MissingValue::Empty:
        break;
    }
    return {};
}

// Whole numbers below 1e21 in magnitude print without a fraction, e.g. 3.0 gives "3"; other finite
// values use the shortest form that reads back the same, e.g. 0.1 gives "0.1".
QString numberText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (number == std::trunc(number) && std::abs(number) < 1e21)
        return QString::number(number, 'f', 0);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

Dictionary::Dictionary(const QJsonObject& english, const QJsonObject& turkish)
    : m_english(readTable(english, "en"))
    , m_turkish(readTable(turkish, "tr"))
{}

// A function-local static: loaded on the first call and shared afterwards.
const Dictionary& Dictionary::builtin()
{
    static const Dictionary dictionary =
        fromFiles(QStringLiteral(":/i18n/en.json"), QStringLiteral(":/i18n/tr.json"));
    return dictionary;
}

Dictionary Dictionary::fromFiles(const QString& englishPath, const QString& turkishPath)
{
    return Dictionary(readJsonFile(englishPath), readJsonFile(turkishPath));
}

const QHash<QString, QString>& Dictionary::table(Language language) const
{
    return language == Language::En ? m_english : m_turkish;
}

std::optional<MessageEntry> Dictionary::lookup(Language language, const QString& key) const
{
    // Tries the requested table, then Turkish; a Turkish request just searches Turkish twice. The
    // entry records the table that held the key, so an English request answered from Turkish fills
    // in Turkish words.
    for (Language from : {language, Language::Tr}) {
        const auto& entries = table(from);
        auto it = entries.constFind(key);
        if (it != entries.constEnd())
            return MessageEntry{key, it.value(), from, findTemplate(key)};
    }
    return std::nullopt;
}

QString Dictionary::translateIn(Language language, const QString& key,
                                const QVariantMap& values) const
{
    auto entry = lookup(language, key);
    // A missing key, or an empty text with no template, renders as the key itself; apiErrorMessage
    // relies on this to detect absence.
    if (!entry || (!entry->templateRule && entry->text.isEmpty()))
        return key;
    return renderMessage(*entry, values);
}

std::optional<QString> messageValueText(const QVariant& value)
{
    // Invalid and null variants give nothing, so their slots take the missing-value text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    // A JSON null or undefined wrapped in a QJsonValue counts as absent too; other JSON values are
    // unwrapped and converted again.
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        if (json.isNull() || json.isUndefined())
            return std::nullopt;
        return messageValueText(json.toVariant());
    }
    default:
        return value.toString();
    }
}

QString renderMessage(const MessageEntry& entry, const QVariantMap& values)
{
    QString text = entry.text;
    // The installing title adapts before slots are filled: with no version the suffix is stripped,
    // and with a version but no slot in the text " · v{version}" is appended so the version still
    // shows.
    if (entry.templateRule && entry.key == kUpdaterInstallingTitleKey) {
        if (!givenText(values, QStringLiteral("version")))
            text = withoutVersionSuffix(text);
        else if (!text.contains(u"{version}"))
            text += QStringLiteral(" · v{version}");
    }
    // Without a brace nothing can be a slot, so the text is returned without running the pattern.
    if (!text.contains(u'{'))
        return text;

    static const QRegularExpression slot(QStringLiteral(R"(\{([A-Za-z0-9_]+)\})"));
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    // Copies the text between matches, then the value for each slot; braces such as "{a b}" stay
    // literal because the pattern takes only letters, digits and underscores.
    for (auto it = slot.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // An empty maximum means no maximum, not "Uses: 3 / ".
        const bool emptyIsMissing = entry.templateRule && entry.key == kInviteUsesKey;
        if (auto given =
                emptyIsMissing ? givenText(values, name) : messageValueText(values.value(name)))
            result += *given;
        else
            result += missingValueText(entry, name);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

std::optional<MessageEntry> lookupMessage(Language language, const QString& key)
{
    return Dictionary::builtin().lookup(language, key);
}

QString translateIn(Language language, const QString& key, const QVariantMap& values)
{
    return Dictionary::builtin().translateIn(language, key, values);
}

QString translate(const QString& key, const QVariantMap& values)
{
    return translateIn(currentLocale(), key, values);
}

} // namespace parlino::i18n
