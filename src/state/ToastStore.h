#pragma once

// Short notices every view reports its outcomes through: each lives 4000 ms unless clicked away.

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace parlino::state {

namespace toast_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ToastKind)
// What a toast reports: the views pick its colour and mark from this.
enum Kind { Success, Error, Info };
Q_ENUM_NS(Kind)
} // namespace toast_kind
using ToastKind = toast_kind::Kind;

struct Toast
{
    QString id; // random base-36 text, unique among the toasts shown
    QString message;
    ToastKind type = ToastKind::Info;

    friend bool operator==(const Toast&, const Toast&) = default;
};

class ToastStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ToastStore is created once by the application")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, MessageRole, TypeRole };

    static constexpr int kLifetimeMs = 4000;
    // Runs the callback after the delay; the store passes itself as the context so that a
    // pending removal dies with it.
    using Scheduler = std::function<void(int delayMs, QObject* context, std::function<void()>)>;

    explicit ToastStore(QObject* parent = nullptr);

    // Tests replace the timer with their own clock.
    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    const QList<Toast>& toasts() const { return m_toasts; }

    Q_INVOKABLE QString success(const QString& message);
    Q_INVOKABLE QString error(const QString& message);
    Q_INVOKABLE QString info(const QString& message);
    Q_INVOKABLE void remove(const QString& id);
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QString add(const QString& message, ToastKind type);
    QString newId() const;

    QList<Toast> m_toasts;
    Scheduler m_schedule;
};

} // namespace parlino::state
