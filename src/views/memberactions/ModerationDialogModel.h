#pragma once

// The kick, timeout and ban dialogs: one member, the input, one request at a time. Nothing is
// sent but from here; a failure keeps the dialog and its input.

#include "views/common/ViewModel.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ModerationDialogModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // {value, label} in the order offered.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    Q_PROPERTY(QString preset READ preset WRITE setPreset NOTIFY changed)
    Q_PROPERTY(QString customEnd READ customEnd WRITE setCustomEnd NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)

public:
    enum Kind { Kick, Timeout, Ban };
    Q_ENUM(Kind)

    explicit ModerationDialogModel(QObject* parent = nullptr);
    explicit ModerationDialogModel(ViewContext& context, QObject* parent = nullptr);

    // A fresh dialog for the member (preset 60, no reason). With `recordTimeout` an applied
    // timeout is written into the store at once.
    Q_INVOKABLE void prepare(parlino::views::ModerationDialogModel::Kind kind,
                             const QString& serverId, const QString& userId, const QString& name,
                             const QString& username, bool recordTimeout = false);
    Q_INVOKABLE void submit();

    Kind kind() const { return m_kind; }
    QString serverId() const { return m_serverId; }
    QString userId() const { return m_userId; }
    QString name() const { return m_name; }
    QString username() const { return m_username; }
    bool busy() const { return m_busy; }
    QVariantList presets() const;
    QString preset() const { return m_preset; }
    // Switching to "custom" fills the end with now + 60 minutes unless one was entered.
    void setPreset(const QString& preset);
    QString customEnd() const { return m_customEnd; }
    void setCustomEnd(const QString& text);
    QString reason() const { return m_reason; }
    void setReason(const QString& text);

    // The clock the custom end is checked against; tests set it.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void changed();
    // The request went through; the dialog closes.
    void succeeded();
    // The member left the server while the dialog was idle (member list only); it closes.
    void memberGone();

protected:
    void contextReady() override;
    void retranslate() override { emit changed(); }

private:
    Kind m_kind = Kick;
    QString m_serverId;
    QString m_userId;
    QString m_name;
    QString m_username;
    bool m_record = false;
    bool m_busy = false;
    QString m_preset = QStringLiteral("60");
    QString m_customEnd;
    QString m_reason;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    quint64 m_generation = 0;
};

// The local date-time field's text: year-month-day "T" hour:minute.
QString localDateTimeText(const QDateTime& at);

} // namespace parlino::views
