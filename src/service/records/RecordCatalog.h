#pragma once

// Every wire record by name, read and written through its own fromJson/toJson. The fixture tests
// and the fuzz target walk this list so that a new record is covered by adding one line.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace parlino::service {

struct RecordEntry
{
    QString name;
    // fromJson then toJson: the record as the client understood it.
    QJsonObject (*normalise)(const QJsonValue& value);
    // True when writing the parsed record and reading it back gives the same record.
    bool (*roundTrips)(const QJsonValue& value);
};

const QList<RecordEntry>& recordCatalog();
const RecordEntry* findRecord(const QString& name);

} // namespace parlino::service
