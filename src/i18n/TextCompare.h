#pragma once

#include "i18n/Language.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace parlino::i18n {

// Collation settings in the vocabulary web code uses. Unset fields keep the collator's default.
struct CollationOptions
{
    QString sensitivity; // "base", "accent", "case" or "variant"
    std::optional<bool> numeric;
    std::optional<bool> ignorePunctuation;
    QString caseFirst; // "upper", "lower" or "false"

    static CollationOptions fromVariantMap(const QVariantMap& map);
    // The second's set fields laid over the first's.
    static CollationOptions overlay(CollationOptions base, const CollationOptions& extra);
    QJsonObject toJson() const;
};

// Negative, zero or positive. By default case and accents are ignored and digit runs compare as
// numbers ("item 9" before "item 10"); `extra` is laid over those two.
int compareText(const QString& left, const QString& right,
                std::optional<Language> language = std::nullopt,
                const CollationOptions& extra = {});

// A key whose byte order is compareText's default order: sorting many names compares keys built
// once instead of collating every pair.
QByteArray textSortKey(const QString& text, std::optional<Language> language = std::nullopt);

// Lower-casing by the language's rules: Turkish turns I into ı and İ into i.
QString toLocaleLower(const QString& text, std::optional<Language> language = std::nullopt);

} // namespace parlino::i18n
