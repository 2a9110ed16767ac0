#include "host/platform/fake/FakeNotifier.h"

namespace parlino::host {

FakeNotifier::FakeNotifier(QObject* parent)
    : Notifier(parent)
{}

QCoro::Task<bool> FakeNotifier::isPermissionGranted()
{
    co_return permissionGranted;
}

QCoro::Task<QString> FakeNotifier::requestPermission()
{
    ++m_permissionRequests;
    if (permissionAnswer == QLatin1String("granted"))
        permissionGranted = true;
    co_return QString(permissionAnswer); // a copy: co_return moves from lvalues
}

QCoro::Task<bool> FakeNotifier::show(SystemNotification notification)
{
    if (refuseShow)
        co_return false;
    m_shown.append(std::move(notification));
    co_return true;
}

QCoro::Task<bool> FakeNotifier::registerActionType(QString typeId,
                                                   QList<NotificationAction> actions)
{
    if (refuseActions)
        co_return false;
    m_types.insert(typeId, actions);
    co_return true;
}

} // namespace parlino::host
