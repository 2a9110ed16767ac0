/*
 * An in-memory map shared by the process, never written to disk; setting a key replaces its value,
 * and removing an absent key does nothing.
 */
#include "state/storage/SessionStorage.h"

namespace parlino::state {

SessionStorage& SessionStorage::shared()
{
    static SessionStorage storage;
    return storage;
}

std::optional<QString> SessionStorage::getItem(const QString& key) const
{
    auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return std::nullopt;
    return it.value();
}

void SessionStorage::setItem(const QString& key, const QString& value)
{
    m_items.insert(key, value);
}

void SessionStorage::removeItem(const QString& key)
{
    m_items.remove(key);
}

void SessionStorage::clear()
{
    m_items.clear();
}

} // namespace parlino::state
