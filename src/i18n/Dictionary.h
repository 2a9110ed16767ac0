#pragma once

#include "i18n/Language.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace parlino::i18n {

struct MessageTemplate;

// One dictionary entry as found by lookup: its text, the table it came from (which decides the
// language of filled-in words such as "Someone") and its template rule, if any.
struct MessageEntry
{
    QString key;
    QString text;
    Language language = Language::Tr;
    const MessageTemplate* templateRule = nullptr;
};

// The two text tables. English falls back to Turkish key by key.
class Dictionary
{
public:
    Dictionary() = default;
    // Non-text values are skipped: a broken entry shows its key instead of breaking the table.
    Dictionary(const QJsonObject& english, const QJsonObject& turkish);

    // The tables compiled into the application (":/i18n/en.json", ":/i18n/tr.json").
    static const Dictionary& builtin();
    static Dictionary fromFiles(const QString& englishPath, const QString& turkishPath);

    std::optional<MessageEntry> lookup(Language language, const QString& key) const;
    QString translateIn(Language language, const QString& key,
                        const QVariantMap& values = {}) const;

    const QHash<QString, QString>& table(Language language) const;

private:
    QHash<QString, QString> m_english;
    QHash<QString, QString> m_turkish;
};

std::optional<MessageEntry> lookupMessage(Language language, const QString& key);
QString renderMessage(const MessageEntry& entry, const QVariantMap& values = {});
QString translateIn(Language language, const QString& key, const QVariantMap& values = {});
// For code outside views: the current display language at the time of the call.
QString translate(const QString& key, const QVariantMap& values = {});

// The text form a value takes inside a message; nothing for absent and null values.
std::optional<QString> messageValueText(const QVariant& value);

} // namespace parlino::i18n
