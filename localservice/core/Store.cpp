#include "core/Store.h"

#include <QJsonArray>
#include <QUuid>
#include <algorithm>

namespace ls {

QString Store::newId() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::vector<std::pair<QString, Store::Table*>> Store::tables()
{
    return {{"users", &users},
            {"sessions", &sessions},
            {"handoffs", &handoffs},
            {"servers", &servers},
            {"categories", &categories},
            {"channels", &channels},
            {"roles", &roles},
            {"members", &members},
            {"overrides", &overrides},
            {"messages", &messages},
            {"readStates", &readStates},
            {"notifications", &notifications},
            {"friendships", &friendships},
            {"blocks", &blocks},
            {"conversations", &conversations},
            {"invites", &invites},
            {"bans", &bans},
            {"moderationLogs", &moderationLogs},
            {"emojis", &emojis},
            {"commands", &commands},
            {"reports", &reports},
            {"voice", &voice},
            {"notes", &notes},
            {"uploads", &uploads},
            {"objects", &objects}};
}

void Store::clear()
{
    for (auto& [name, table] : tables())
        table->clear();
    m_seq = 0;
}

QJsonObject Store::toJson() const
{
    QJsonObject out;
    for (const auto& [name, table] : const_cast<Store*>(this)->tables()) {
        QJsonObject rows;
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            rows.insert(it.key(), it.value());
        out.insert(name, rows);
    }
    out.insert("seq", double(m_seq));
    return out;
}

bool Store::fromJson(const QJsonObject& snapshot, QString* error)
{
    Store loaded;
    for (auto& [name, table] : loaded.tables()) {
        const QJsonValue value = snapshot.value(name);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isObject()) {
            if (error)
                *error = QStringLiteral("table '%1' is not an object").arg(name);
            return false;
        }
        const QJsonObject rows = value.toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (!it.value().isObject()) {
                if (error)
                    *error =
                        QStringLiteral("row '%1' of '%2' is not an object").arg(it.key(), name);
                return false;
            }
            QJsonObject row = it.value().toObject();
            loaded.m_seq = std::max<qint64>(loaded.m_seq, row.value("seq").toInteger());
            table->insert(it.key(), row);
        }
    }
    loaded.m_seq = std::max<qint64>(loaded.m_seq, snapshot.value("seq").toInteger());
    // Rows without an order get one after the ordered ones, in key order.
    for (auto& [name, table] : loaded.tables()) {
        for (auto it = table->begin(); it != table->end(); ++it) {
            if (!it.value().contains("seq"))
                it.value().insert("seq", double(++loaded.m_seq));
        }
    }
    auto mine = tables();
    auto theirs = loaded.tables();
    for (size_t i = 0; i < mine.size(); ++i)
        *mine[i].second = std::move(*theirs[i].second);
    m_seq = loaded.m_seq;
    return true;
}

std::vector<QJsonObject> Store::select(const Table& table,
                                       const std::function<bool(const QJsonObject&)>& keep)
{
    std::vector<QJsonObject> rows;
    for (const QJsonObject& row : table) {
        if (keep(row))
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("seq").toInteger() < b.value("seq").toInteger();
    });
    return rows;
}

} // namespace ls
