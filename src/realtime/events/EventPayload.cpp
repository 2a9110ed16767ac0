/*
 * Wraps a hub event's argument array and keeps its first element only when that element is a JSON
 * object. Each accessor answers an empty optional when the key is absent or holds another JSON
 * type.
 */
#include "realtime/events/EventPayload.h"

namespace parlino::realtime {

EventPayload::EventPayload(const QJsonArray& arguments)
{
    if (!arguments.isEmpty() && arguments.at(0).isObject()) {
        m_object = arguments.at(0).toObject();
        m_isObject = true;
    }
}

std::optional<QString> EventPayload::text(QLatin1String key) const
{
    std::optional<QString> value = rawText(key);
    // An empty string counts as a missing field here; rawText keeps it.
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> EventPayload::rawText(QLatin1String key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> EventPayload::boolean(QLatin1String key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

bool EventPayload::isNull(QLatin1String key) const
{
    return m_object.value(key).isNull();
}

} // namespace parlino::realtime
