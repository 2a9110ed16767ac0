// libFuzzer entry point over every record reader and the token expiry reader: whatever the bytes,
// reading must not crash and a parsed record written back and read again must be the same record.

#include "service/TokenExpiry.h"
#include "service/records/RecordCatalog.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void readWithEveryRecord(const QJsonValue& value)
{
    for (const parlino::service::RecordEntry& entry : parlino::service::recordCatalog()) {
        entry.normalise(value);
        if (!entry.roundTrips(value)) {
            std::fprintf(stderr, "%s does not read back what it wrote\n", qPrintable(entry.name));
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes as a token: any text must decode to an expiry or to nothing.
    const QString asToken = QString::fromUtf8(bytes);
    if (const auto exp = parlino::service::decodeTokenExpiry(asToken))
        (void)parlino::service::isTokenExpiring(asToken, 60, *exp);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        readWithEveryRecord(object);
        // One level down as well, so nested shapes meet the top-level readers too.
        for (auto it = object.begin(); it != object.end(); ++it)
            readWithEveryRecord(it.value());
    } else if (document.isArray()) {
        const QJsonArray array = document.array();
        readWithEveryRecord(array);
        for (const QJsonValue& element : array)
            readWithEveryRecord(element);
    }
    return 0;
}
