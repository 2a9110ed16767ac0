#pragma once

// The add-server dialog: create a server by name, or join one by an invite code or link. The
// new server is added to the list but not selected.

#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class AddServerModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    // create or join
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY inputChanged)
    Q_PROPERTY(QString inviteInput READ inviteInput WRITE setInviteInput NOTIFY inputChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode NOTIFY inputChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)

public:
    static constexpr int kNameLimit = 100;

    explicit AddServerModel(QObject* parent = nullptr);
    explicit AddServerModel(ViewContext& context, QObject* parent = nullptr);
    QString tab() const { return m_tab; }
    void setTab(const QString& tab);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString inviteInput() const { return m_inviteInput; }
    void setInviteInput(const QString& input);
    QString inviteCode() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    bool canSubmit() const;

    // Back to an empty create tab.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void submit();

signals:
    void tabChanged();
    void inputChanged();
    void busyChanged();
    void errorChanged();
    void canSubmitChanged();
    // The server was added; the dialog closes.
    void finished();

private:
    void setBusy(bool busy);
    void setError(const QString& error);

    QString m_tab = QStringLiteral("create");
    QString m_name;
    QString m_inviteInput;
    QString m_error;
    bool m_busy = false;
};

} // namespace parlino::views
