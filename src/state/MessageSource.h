#pragma once

// What a message list view follows: the messages of one key (a channel or a conversation) and
// row-level notices around each change, in the order Qt's item models need them (the "about to"
// notice comes before the store changes, the other one after).

#include "service/records/MessageRecords.h"

#include <QObject>
#include <QString>
#include <optional>

namespace parlino::state {

class MessageSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual qsizetype messageCount(const QString& key) const = 0;
    virtual const service::MessageFields& messageAt(const QString& key, qsizetype row) const = 0;
    virtual qsizetype rowOfMessage(const QString& key, const QString& messageId) const = 0;
    virtual bool hasMore(const QString& key) const = 0;
    virtual std::optional<QString> oldestId(const QString& key) const = 0;
    virtual bool isLoading(const QString& key) const = 0;

signals:
    void messagesAboutToBeReset(const QString& key);
    void messagesReset(const QString& key);
    void messagesAboutToBeInserted(const QString& key, int first, int last);
    void messagesInserted(const QString& key, int first, int last);
    void messagesAboutToBeRemoved(const QString& key, int first, int last);
    void messagesRemoved(const QString& key, int first, int last);
    void messageRowsChanged(const QString& key, int first, int last);
    // Any change of the key's list, after the row notices above.
    void messagesChanged(const QString& key);
    void pagingChanged(const QString& key);
    void loadingChanged(const QString& key);
};

} // namespace parlino::state
