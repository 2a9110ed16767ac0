/*
 * Keeps the toasts as a flat list model that views bind to. success, error and info each append a
 * row with a fresh random id, announce the new count, and ask the scheduler to remove that id
 * after kLifetimeMs. Removal looks the id up, so a toast already clicked away turns its timed
 * removal into a no-op. reset drops every row at once.
 */
#include "state/ToastStore.h"

#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>

namespace parlino::state {

namespace {
// The default scheduler; QTimer skips the callback if the context object is destroyed before the
// delay ends.
void scheduleWithTimer(int delayMs, QObject* context, std::function<void()> callback)
{
    QTimer::singleShot(delayMs, context, std::move(callback));
}
} // namespace

ToastStore::ToastStore(QObject* parent)
    : QAbstractListModel(parent)
    , m_schedule(&scheduleWithTimer)
{}

QString ToastStore::success(const QString& message)
{
    return add(message, ToastKind::Success);
}

QString ToastStore::error(const QString& message)
{
    return add(message, ToastKind::Error);
}

QString ToastStore::info(const QString& message)
{
    return add(message, ToastKind::Info);
}

QString ToastStore::newId() const
{
    // Ids only need to tell the toasts on screen apart; a clash would remove the wrong one.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Each try draws 10 symbols out of 36, so the loop repeats only when the draw matches a toast
    // still listed; ids of toasts already gone may come back.
    for (;;) {
        QString id;
        for (int i = 0; i < 10; ++i)
            id += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
        const bool taken = std::any_of(m_toasts.begin(), m_toasts.end(),
                                       [&](const Toast& toast) { return toast.id == id; });
        if (!taken)
            return id;
    }
}

QString ToastStore::add(const QString& message, ToastKind type)
{
    const QString id = newId();
    const auto row = int(m_toasts.size());
    // The new toast always goes last: with two toasts shown, it becomes row 2.
    beginInsertRows({}, row, row);
    m_toasts.append(Toast{id, message, type});
    endInsertRows();
    emit countChanged();
    // The callback holds the id, not the row, because earlier toasts may leave before the timer
    // fires and shift the rows.
    m_schedule(kLifetimeMs, this, [this, id] { remove(id); });
    return id;
}

void ToastStore::remove(const QString& id)
{
    const auto it = std::find_if(m_toasts.begin(), m_toasts.end(),
                                 [&](const Toast& toast) { return toast.id == id; });
    // An id no longer listed, such as a timer firing after a click removed the toast, changes
    // nothing and sends no signal.
    if (it == m_toasts.end())
        return;
    const auto row = int(it - m_toasts.begin());
    beginRemoveRows({}, row, row);
    m_toasts.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ToastStore::reset()
{
    // An empty store skips the reset, so views see no signals.
    if (m_toasts.isEmpty())
        return;
    beginResetModel();
    m_toasts.clear();
    endResetModel();
    emit countChanged();
}

int ToastStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_toasts.size());
}

QVariant ToastStore::data(const QModelIndex& index, int role) const
{
    // Only valid top-level indexes pass; the list has no children.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast& toast = m_toasts.at(index.row());
    switch (role) {
    case IdRole:
        return toast.id;
    case MessageRole:
    // DisplayRole also yields the message text.
    case Qt::DisplayRole:
        return toast.message;
    case TypeRole:
        return int(toast.type);
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastStore::roleNames() const
{
    return {{IdRole, "toastId"}, {MessageRole, "message"}, {TypeRole, "type"}};
}

} // namespace parlino::state
