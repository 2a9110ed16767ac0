#pragma once

// What the details dialog of one reaction shows: the selected entry as it stands now, who
// reacted with it, and what the user may do there. A reaction bar fills it.

#include "service/records/MessageRecords.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class ReactionDetailsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ReactionDetailsModel belongs to a reaction bar")
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The Unicode emoji, or empty for a custom one (then imageUrl).
    Q_PROPERTY(QString emoji READ emoji NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Each: userId, displayName, username ("@" + username), avatarUrl, initial, isCurrentUser.
    Q_PROPERTY(QVariantList users READ users NOTIFY changed)
    Q_PROPERTY(bool canRemoveOwn READ canRemoveOwn NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    // A removal or the clearing is on its way.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    using QObject::QObject;

    bool selected() const { return m_entry.has_value(); }
    QString title() const;
    QString subtitle() const;
    QString emoji() const;
    QString imageUrl() const;
    QString name() const;
    QString countText() const;
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList users() const;
    bool canRemoveOwn() const { return m_entry && m_entry->reactedByCurrentUser; }
    bool canManage() const { return m_entry && m_canManage; }
    bool busy() const { return m_busy; }

    const std::optional<service::ReactionSummary>& entry() const { return m_entry; }
    const QList<service::ReactionDetailsEntry>& listed() const { return m_listed; }

    void select(const service::ReactionSummary& entry);
    // The entry as the message's list has it now; a count of 0 once it is gone from there.
    void follow(const QList<service::ReactionSummary>& reactions);
    void forget();
    void setCanManage(bool canManage);
    void startLoading();
    void setListed(QList<service::ReactionDetailsEntry> listed);
    void setError(QString error);
    void setBusy(bool busy);
    // Texts follow the display language.
    void retranslate() { emit changed(); }

signals:
    void changed();

private:
    std::optional<service::ReactionSummary> m_entry;
    QList<service::ReactionDetailsEntry> m_listed;
    bool m_loading = false;
    bool m_busy = false;
    bool m_canManage = false;
    QString m_error;
};

} // namespace parlino::views
