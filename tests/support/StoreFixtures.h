/*
 * Builds service records with predictable defaults for store tests, and logs the signals a store
 * emits. Every unset text is derived from the id, so message "m1" gets content "text m1" and
 * author name "Name of u1"; assertions can then compare lists through idsOf instead of whole
 * records. A SignalLog must be constructed before the calls under test, because it attaches its
 * spies only at construction. Afterwards it reports the signals sent with their counts, or the
 * argument lists of one signal.
 */
#pragma once

#include "TestUtil.h"

// Small record builders and a recorder of every signal a store sends.

#include "service/records/MessageRecords.h"
#include "service/records/ServerRecords.h"
#include "service/records/SocialRecords.h"

#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

namespace parlino::test {

// An empty content falls back to "text " plus the id, so two messages built without content still
// differ.
inline service::ChannelMessage channelMessage(const QString& id, const QString& channelId,
                                              const QString& authorId = QStringLiteral("u1"),
                                              const QString& content = {})
{
    service::ChannelMessage message;
    message.id = id;
    message.channelId = channelId;
    message.authorId = authorId;
    message.authorDisplayName = QStringLiteral("Name of ") + authorId;
    message.content = content.isEmpty() ? QStringLiteral("text ") + id : content;
    message.createdAt = QStringLiteral("2024-05-01T10:00:00Z");
    return message;
}

// Keeps the order of ids and puts every message in the same channel; all other fields come from
// channelMessage's defaults.
inline QList<service::ChannelMessage> channelMessages(const QStringList& ids,
                                                      const QString& channelId = "c1")
{
    QList<service::ChannelMessage> messages;
    for (const QString& id : ids)
        messages.append(channelMessage(id, channelId));
    return messages;
}

// Works on any iterable whose elements have an id field, and keeps their order and duplicates.
inline QStringList idsOf(const auto& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item.id);
    return ids;
}

// Every text field is derived from the user id, so two members built from different ids never
// compare equal.
inline service::Member member(const QString& userId)
{
    service::Member entry;
    entry.userId = userId;
    entry.username = userId + QStringLiteral("_handle");
    entry.displayName = QStringLiteral("Member ") + userId;
    entry.avatarUrl = QStringLiteral("https://cdn.invalid/") + userId + QStringLiteral(".png");
    entry.status = QStringLiteral("online");
    return entry;
}

// An empty name falls back to "Server " plus the id; the owner is the same fixed id for every
// server built here.
inline service::Server server(const QString& id, const QString& name = {})
{
    service::Server entry;
    entry.id = id;
    entry.name = name.isEmpty() ? QStringLiteral("Server ") + id : name;
    entry.ownerId = QStringLiteral("owner");
    return entry;
}

inline service::Channel channel(const QString& id, const QString& serverId,
                                const QString& type = QStringLiteral("text"))
{
    service::Channel entry;
    entry.id = id;
    entry.serverId = serverId;
    entry.name = QStringLiteral("channel-") + id;
    entry.type = type;
    return entry;
}

// Records the names of the signals an object sends, in the order they arrive.
class SignalLog
{
public:
    // Counting from QObject's method count skips QObject's own signals, so only signals declared
    // by the object's class and the classes between it and QObject are watched. Signals sent
    // before construction are not recorded.
    explicit SignalLog(QObject* object)
    {
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // The spies are held through unique_ptr, so the vector can grow without moving a spy
            // that is already connected.
            m_spies.push_back(
                {QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method)});
        }
    }

    // Every signal sent with its count, sorted by name ("messagesChanged x2").
    QStringList fired() const
    {
        QStringList names;
        for (const auto& [name, spy] : m_spies) {
            // A signal sent zero times is left out, one send shows the bare name, and more sends
            // append " xN". For example, two messagesChanged and one loadingChanged give
            // "loadingChanged", "messagesChanged x2".
            if (spy->count() == 1)
                names.append(name);
            else if (spy->count() > 1)
                names.append(name + QStringLiteral(" x") + QString::number(spy->count()));
        }
        // Sorting makes the result independent of declaration order, so expectations can be
        // written alphabetically.
        names.sort();
        return names;
    }

    // Returns the argument list of each send of the named signal, oldest first. A name that was
    // never declared gives an empty list.
    QList<QVariantList> arguments(const QString& name) const
    {
        for (const auto& [spyName, spy] : m_spies) {
            if (spyName == name)
                return *spy;
        }
        return {};
    }

private:
    // Pairs each signal name with its spy, in meta-object order. Overloaded signals share a name,
    // and arguments returns the first match.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

} // namespace parlino::test
