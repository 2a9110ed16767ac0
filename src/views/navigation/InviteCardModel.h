#pragma once

// One server invite shown inside a direct message: its details, its state and the join button.

#include "service/records/ServerRecords.h"
#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class InviteCardModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // loading, ready or unavailable
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QString iconUrl READ iconUrl NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
    Q_PROPERTY(QString buttonKey READ buttonKey NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canPress READ canPress NOTIFY changed)

public:
    explicit InviteCardModel(QObject* parent = nullptr);
    explicit InviteCardModel(ViewContext& context, QObject* parent = nullptr);
    QString code() const { return m_code; }
    void setCode(const QString& code);

    QString state() const;
    QString serverName() const;
    QString iconUrl() const;
    QString initials() const;
    int memberCount() const;
    QString statusKey() const;
    QString buttonKey() const;
    bool busy() const { return m_busy; }
    bool canPress() const;

    Q_INVOKABLE void press();

signals:
    void codeChanged();
    void changed();

protected:
    void contextReady() override;

private:
    void load();
    std::optional<service::InvitePreview> details() const;
    QString m_code;
    bool m_failed = false;
    bool m_busy = false;
};

} // namespace parlino::views
