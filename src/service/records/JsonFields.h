#pragma once

// Tolerant reading and writing of wire records. A record lists its fields once as a table of
// (key, member) pairs; readRecord and writeRecord walk that table. Reading never fails: an absent,
// null or wrongly typed value leaves the member at its default (an optional becomes empty), and
// unknown keys are ignored. Writing leaves out empty optionals, so absent stays absent.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <concepts>
#include <optional>
#include <tuple>

namespace parlino::service::json {

template <typename T>
concept Record = requires(const QJsonValue& v, const T& t)
{
    {
        T::fromJson(v)
        } -> std::same_as<T>;
    {
        t.toJson()
        } -> std::same_as<QJsonObject>;
};

// Each read gives true when the value had the expected type and was taken.
bool read(const QJsonValue& v, QString& out);
bool read(const QJsonValue& v, bool& out);
bool read(const QJsonValue& v, int& out);
bool read(const QJsonValue& v, qint64& out);
bool read(const QJsonValue& v, QJsonObject& out);

template <Record T> bool read(const QJsonValue& v, T& out)
{
    if (!v.isObject())
        return false;
    out = T::fromJson(v);
    return true;
}

// Elements of the wrong type are dropped; the rest keep their order.
template <typename T> bool read(const QJsonValue& v, QList<T>& out)
{
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        T item{};
        if (read(element, item))
            items.append(std::move(item));
    }
    out = std::move(items);
    return true;
}

template <typename T> bool read(const QJsonValue& v, std::optional<T>& out)
{
    T value{};
    if (read(v, value)) {
        out = std::move(value);
        return true;
    }
    out.reset();
    return v.isUndefined() || v.isNull();
}

inline QJsonValue write(const QString& v)
{
    return v;
}
inline QJsonValue write(bool v)
{
    return v;
}
inline QJsonValue write(int v)
{
    return v;
}
inline QJsonValue write(qint64 v)
{
    return v;
}
inline QJsonValue write(const QJsonObject& v)
{
    return v;
}
template <Record T> QJsonValue write(const T& v)
{
    return v.toJson();
}
template <typename T> QJsonValue write(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(write(item));
    return array;
}

template <typename Owner, typename Member> struct Field
{
    const char* key;
    Member Owner::*member;
};

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(const char* key, Member Owner::*member)
{
    return {key, member};
}

template <typename T, typename... Fields>
T readRecord(const QJsonValue& value, const std::tuple<Fields...>& fields)
{
    T record{};
    if (!value.isObject())
        return record;
    const QJsonObject object = value.toObject();
    std::apply(
        [&](const auto&... f) {
            (read(object.value(QLatin1String(f.key)), record.*(f.member)), ...);
        },
        fields);
    return record;
}

template <typename T, typename Member>
void writeField(QJsonObject& object, const char* key, const Member& value)
{
    object.insert(QLatin1String(key), write(value));
}

template <typename T, typename Member>
void writeField(QJsonObject& object, const char* key, const std::optional<Member>& value)
{
    if (value)
        object.insert(QLatin1String(key), write(*value));
}

template <typename T, typename... Fields>
QJsonObject writeRecord(const T& record, const std::tuple<Fields...>& fields)
{
    QJsonObject object;
    std::apply([&](const auto&... f) { (writeField<T>(object, f.key, record.*(f.member)), ...); },
               fields);
    return object;
}

} // namespace parlino::service::json
