#pragma once

// A contact record as the views read it: typed fields rather than a map, so QML and its checker
// know every one; and the rows the group picker lists.

#include "state/WorkspaceStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

struct ContactSummary
{
    Q_GADGET
    QML_VALUE_TYPE(contactSummary)
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString directConversationId MEMBER directConversationId)
    Q_PROPERTY(QString friendsSince MEMBER friendsSince)
    Q_PROPERTY(bool isFriend MEMBER isFriend)
    Q_PROPERTY(QStringList sharedServerIds MEMBER sharedServerIds)
    Q_PROPERTY(QStringList sharedServerNames MEMBER sharedServerNames)
    Q_PROPERTY(QString sharedServerLabel MEMBER sharedServerLabel)

public:
    bool valid() const { return !userId.isEmpty(); }
    static ContactSummary of(const state::ContactRecord& contact);
    // The same fields by name, for lists.
    QVariantMap toMap() const;

    QString userId;
    QString username;
    QString displayName;
    QString avatarUrl;
    // The name's first letter in upper case, "?" without a name.
    QString initial;
    QString status;
    QString directConversationId; // empty: none
    QString friendsSince;         // empty: not a friend
    bool isFriend = false;
    QStringList sharedServerIds;
    QStringList sharedServerNames;
    QString sharedServerLabel;

    friend bool operator==(const ContactSummary&, const ContactSummary&) = default;
};

// The upper-cased first letter of a name, "?" for none.
QString initialOf(const QString& name);

// The group picker's rows: the contacts by display name (compareText), each as a map of the
// summary's fields.
QVariantList pickerRows(QList<state::ContactRecord> contacts);

} // namespace parlino::views
