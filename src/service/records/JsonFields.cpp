#include "service/records/JsonFields.h"

#include <cmath>
#include <limits>

namespace parlino::service::json {

namespace {
// JSON numbers arrive as doubles; anything that is not a whole number inside the target range
// (fractions, 1e300) is treated as the wrong type rather than cast, which would be undefined.
template <typename Int> bool readWhole(const QJsonValue& v, Int& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return false;
    // min() is a power of two, so -min() is the exact exclusive upper bound as a double.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    if (d < lowest || d >= -lowest)
        return false;
    out = static_cast<Int>(d);
    return true;
}
} // namespace

bool read(const QJsonValue& v, QString& out)
{
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool read(const QJsonValue& v, bool& out)
{
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool read(const QJsonValue& v, int& out)
{
    return readWhole(v, out);
}

bool read(const QJsonValue& v, qint64& out)
{
    return readWhole(v, out);
}

bool read(const QJsonValue& v, QJsonObject& out)
{
    if (!v.isObject())
        return false;
    out = v.toObject();
    return true;
}

} // namespace parlino::service::json
