#include "views/notifications/NotificationCenterModel.h"

#include "actions/Actions.h"
#include "state/AppState.h"
#include "views/navigation/NavText.h"

namespace parlino::views {

NotificationCenterModel::NotificationCenterModel(QObject* parent)
    : ViewModel(parent)
    , m_language(i18n::currentLocale())
    , m_entries(new NotificationListModel(this))
{
    m_entries->setLanguage(m_language);
}

NotificationCenterModel::NotificationCenterModel(ViewContext& context, QObject* parent)
    : NotificationCenterModel(parent)
{
    adopt(&context);
}

NotificationCenterModel::~NotificationCenterModel() = default;

QString NotificationCenterModel::language() const
{
    return i18n::languageCode(m_language);
}

void NotificationCenterModel::setLanguage(const QString& language)
{
    const auto parsed = i18n::parseLanguage(language);
    if (!parsed || *parsed == m_language)
        return;
    m_language = *parsed;
    m_entries->setLanguage(*parsed);
    emit languageChanged();
}

void NotificationCenterModel::contextReady()
{
    m_entries->setSources(&state().notifications, &state().servers);
    auto& store = state().notifications;
    connect(&store, &state::NotificationStore::unreadCountChanged, this,
            &NotificationCenterModel::countsChanged);
    connect(&store, &state::NotificationStore::notificationsChanged, this,
            &NotificationCenterModel::countsChanged);
    emit countsChanged();
}

int NotificationCenterModel::unreadCount() const
{
    return hasContext() ? state().notifications.unreadCount() : 0;
}

QString NotificationCenterModel::badgeText() const
{
    return countBadge(unreadCount());
}

bool NotificationCenterModel::canMarkAllRead() const
{
    return hasContext() && !state().notifications.notifications().isEmpty() && unreadCount() > 0;
}

QString NotificationCenterModel::launcherLabel() const
{
    return QString::fromUtf16(kOpenNotificationsLabel);
}

void NotificationCenterModel::openEntry(const QString& notificationId)
{
    openEntryTask(notificationId);
}

void NotificationCenterModel::markAllRead()
{
    if (hasContext())
        actions().notifications().markAllRead();
}

QCoro::Task<> NotificationCenterModel::openEntryTask(QString notificationId)
{
    if (hasContext())
        co_await actions().notifications().openEntry(notificationId);
}

} // namespace parlino::views
