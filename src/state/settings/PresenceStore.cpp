/*
 * Exposes the signed-in user's presence choice to QML as a singleton and keeps it in local
 * storage. The preference is read once at construction. setPreference and reset write storage
 * first and then update the property through assign, which emits preferenceChanged only on an
 * actual change. The other invokables forward to the free presence functions.
 */
#include "state/settings/PresenceStore.h"

#include "i18n/Dictionary.h"
#include "state/settings/Presence.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

#include <QJSEngine>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

namespace parlino::state {

PresenceStore::PresenceStore(LocalStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_preference(readPresencePreference(storage))
{}

PresenceStore& PresenceStore::shared()
{
    // One instance per process, over the shared storage.
    static PresenceStore store(LocalStorage::shared());
    return store;
}

PresenceStore* PresenceStore::create(QQmlEngine* /*engine*/, QJSEngine* /*scriptEngine*/)
{
    PresenceStore* store = &shared();
    // The instance is a function-local static, so the QML engine must never take ownership of it
    // or delete it.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

bool PresenceStore::setPreference(const QString& value)
{
    // A refused value leaves both storage and the property untouched.
    if (!isPresence(value)) {
        qCWarning(lcStorage) << "[presence] refused presence preference" << value;
        return false;
    }
    m_storage.setItem(storage_keys::kPresencePreference, value);
    assign(value);
    return true;
}

void PresenceStore::reset()
{
    m_storage.removeItem(storage_keys::kPresencePreference);
    // The property returns to online even when nothing was stored; assign emits only if it held
    // another value.
    assign(kPresenceOnline.toString());
}

void PresenceStore::assign(const QString& value)
{
    if (value == m_preference)
        return;
    m_preference = value;
    emit preferenceChanged();
}

QString PresenceStore::normalize(const QString& status) const
{
    return normalizePresence(status);
}

QString PresenceStore::label(const QString& value) const
{
    return i18n::translate(presenceLabelKey(value));
}

QString PresenceStore::color(const QString& value) const
{
    return presenceColor(value);
}

QString PresenceStore::effective(const QString& connectionStatus) const
{
    // Uses the in-memory preference, so a change made through setPreference takes effect at once.
    return effectivePresence(m_preference, connectionStatus);
}

} // namespace parlino::state
