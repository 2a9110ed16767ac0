#pragma once

// Tolerant reading of hub event arguments: every event carries at most one JSON object, and a
// field of the wrong type reads as missing.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace parlino::realtime {

class EventPayload
{
public:
    explicit EventPayload(const QJsonArray& arguments);

    // Whether the first argument was an object.
    bool isObject() const { return m_isObject; }
    const QJsonObject& object() const { return m_object; }

    // A string field, empty strings counting as missing (ids and names are never empty).
    std::optional<QString> text(QLatin1String key) const;
    // A string field taken as is, empty or not.
    std::optional<QString> rawText(QLatin1String key) const;
    std::optional<bool> boolean(QLatin1String key) const;
    bool has(QLatin1String key) const { return m_object.contains(key); }
    bool isNull(QLatin1String key) const;

private:
    QJsonObject m_object;
    bool m_isObject = false;
};

} // namespace parlino::realtime
