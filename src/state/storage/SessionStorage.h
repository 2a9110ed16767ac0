#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace parlino::state {

// Values that live as long as the process: they survive an interface restart, not a new start.
class SessionStorage
{
public:
    static SessionStorage& shared();

    std::optional<QString> getItem(const QString& key) const;
    void setItem(const QString& key, const QString& value);
    void removeItem(const QString& key);
    void clear();

private:
    QMap<QString, QString> m_items;
};

} // namespace parlino::state
