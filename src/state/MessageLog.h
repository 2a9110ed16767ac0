#pragma once

// One channel's (or conversation's) messages, oldest first, with an id index. Appending is
// amortised O(1); lookups by id are O(1); prepending touches only the new rows (the index stores
// positions relative to a movable base); removing a row renumbers the rows after it.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace parlino::state {

template <typename Message> class MessageLog
{
public:
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<Message>& items() const { return m_items; }
    const Message& at(qsizetype row) const { return m_items.at(row); }
    bool contains(const QString& id) const { return m_index.contains(id); }

    qsizetype rowOf(const QString& id) const
    {
        const auto it = m_index.constFind(id);
        return it == m_index.cend() ? -1 : qsizetype(*it - m_base);
    }

    // Keeps the first of any repeated ids so that every id names one row.
    void assign(const QList<Message>& items)
    {
        m_items.clear();
        m_index.clear();
        m_base = 0;
        m_items.reserve(items.size());
        for (const Message& message : items)
            append(message);
    }

    // The caller checks that the id is not listed yet.
    void append(const Message& message)
    {
        m_index.insert(message.id, m_base + m_items.size());
        m_items.append(message);
    }

    // The caller has dropped ids that are listed already (withoutKnown).
    void prepend(const QList<Message>& older)
    {
        m_base -= older.size();
        for (qsizetype i = 0; i < older.size(); ++i)
            m_index.insert(older.at(i).id, m_base + i);
        // QList keeps free room at the front, so each prepend is amortised O(1).
        for (qsizetype i = older.size() - 1; i >= 0; --i)
            m_items.prepend(older.at(i));
    }

    // Drops the messages already listed and the repeats within the page, keeping page order.
    QList<Message> withoutKnown(const QList<Message>& page) const
    {
        QList<Message> fresh;
        QSet<QString> seen;
        for (const Message& message : page) {
            if (contains(message.id) || seen.contains(message.id))
                continue;
            seen.insert(message.id);
            fresh.append(message);
        }
        return fresh;
    }

    // The id must stay the same; the index is not touched.
    Message& mutableAt(qsizetype row) { return m_items[row]; }

    void remove(qsizetype row)
    {
        m_index.remove(m_items.at(row).id);
        m_items.removeAt(row);
        for (qsizetype i = row; i < m_items.size(); ++i)
            m_index[m_items.at(i).id] = m_base + i;
    }

private:
    QList<Message> m_items;
    QHash<QString, qint64> m_index; // id -> m_base + row
    qint64 m_base = 0;
};

} // namespace parlino::state
