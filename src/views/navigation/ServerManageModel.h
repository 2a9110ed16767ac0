#pragma once

// Leaving or deleting a server, behind a confirmation: the owner deletes (typing the exact server
// name), everyone else leaves.

#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ServerManageModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // leave or delete
    Q_PROPERTY(QString mode READ mode NOTIFY openChanged)
    Q_PROPERTY(QString serverName READ serverName NOTIFY openChanged)
    Q_PROPERTY(QString confirmText READ confirmText WRITE setConfirmText NOTIFY confirmTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY canConfirmChanged)

public:
    explicit ServerManageModel(QObject* parent = nullptr);
    explicit ServerManageModel(ViewContext& context, QObject* parent = nullptr);
    bool isOpen() const { return !m_serverId.isEmpty(); }
    QString mode() const { return m_delete ? QStringLiteral("delete") : QStringLiteral("leave"); }
    QString serverName() const { return m_serverName; }
    QString confirmText() const { return m_confirmText; }
    void setConfirmText(const QString& text);
    bool busy() const { return m_busy; }
    bool canConfirm() const;

    // origin: rail or sidebar; they differ in what is shown afterwards.
    Q_INVOKABLE void openFor(const QString& serverId, const QString& origin);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();

signals:
    void openChanged();
    void confirmTextChanged();
    void busyChanged();
    void canConfirmChanged();

private:
    void setBusy(bool busy);
    void close();

    QString m_serverId;
    QString m_serverName;
    QString m_origin;
    QString m_confirmText;
    bool m_delete = false;
    bool m_busy = false;
};

} // namespace parlino::views
