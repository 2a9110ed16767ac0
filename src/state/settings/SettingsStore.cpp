/*
 * Keeps the app's device settings (language choice, audio devices, gain and volumes, per-server
 * local mutes and member volumes, voice activation mode and push-to-talk shortcut) and mirrors
 * them to local storage as one versioned JSON record. The constructor restores the record, and
 * applyState takes each field only when it has the expected shape. Each setter updates its field,
 * calls persist, and emits its signal only when the value differed. persist serializes
 * persistedState and skips the write when the text equals the last one read or written. shared()
 * also ties the locale preference to i18n::LocalePreference in both directions.
 */
#include "state/settings/SettingsStore.h"

#include "i18n/Language.h"
#include "i18n/LocalePreference.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

namespace parlino::state {

namespace {

// The two voice activation modes; setVoiceActivationMode and applyState accept no others.
const QString kOpenMic = QStringLiteral("open-mic");
const QString kPushToTalk = QStringLiteral("push-to-talk");
const QString kDefaultShortcut = QStringLiteral("Alt+Shift+V");
const QString kIdle = QStringLiteral("idle");
// The member volume that means "not adjusted". Entries at this value are never kept in
// m_memberVolumes.
constexpr int kUntunedVolume = 100;

// Accepts only numeric variant types. A string such as "120", a bool or an invalid variant gives
// nullopt, and so do NaN and infinities.
std::optional<double> finiteNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int roundAndClamp(double number, int low, int high)
{
    // Rounds half up, so 2.5 gives 3 and -0.5 gives 0, then clamps: 250.4 in the range 0 to 200
    // gives 200.
    const double rounded = std::floor(number + 0.5);
    return int(std::clamp(rounded, double(low), double(high)));
}

std::optional<QString> optionalText(const QVariant& value)
{
    // An invalid or null variant means no value. Anything else is converted to text, so the number
    // 5 becomes "5".
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant optionalValue(const std::optional<QString>& text)
{
    // No value becomes a variant holding nullptr rather than an empty string, which keeps "none"
    // distinct from "".
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

QJsonValue optionalJson(const std::optional<QString>& text)
{
    // The stored record makes the same distinction: no value becomes JSON null.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

int clampMemberVolume(const QVariant& volume)
{
    const auto number = finiteNumber(volume);
    // Non-numbers fall back to 100, the untuned volume: QVariant("abc") gives 100, 150.4 gives 150
    // and -3 gives 0.
    return number ? roundAndClamp(*number, 0, 200) : kUntunedVolume;
}

int clampRoomSoundEffectsVolume(const QVariant& volume)
{
    const auto number = finiteNumber(volume);
    // Range 0 to 100, with 50 for anything that is not a finite number.
    return number ? roundAndClamp(*number, 0, 100) : 50;
}

// These initial values are the defaults, and they stay when no record is stored or when a field
// fails its shape test.
SettingsStore::SettingsStore(LocalStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_localePreference(i18n::kLocalePreferenceSystem.toString())
    , m_voiceActivationMode(kOpenMic)
    , m_pushToTalkShortcut(kDefaultShortcut)
    , m_pushToTalkRegistrationStatus(kIdle)
{
    // restore runs last, so stored fields overwrite the defaults set above.
    restore();
}

SettingsStore& SettingsStore::shared()
{
    static SettingsStore store(LocalStorage::shared());
    // The dictionaries follow this process's stored language choice, and a choice made in the
    // views is stored here.
    static const bool linked = [] {
        auto& preference = i18n::LocalePreference::instance();
        preference.push(store.localePreference());
        QObject::connect(&store, &SettingsStore::localePreferenceChanged, &preference,
                         [] { i18n::LocalePreference::instance().push(store.localePreference()); });
        preference.setWriter([](const QString& value) { store.setLocalePreference(value); });
        return true;
    }();
    Q_UNUSED(linked);
    return store;
}

SettingsStore* SettingsStore::create(QQmlEngine* /*engine*/, QJSEngine* /*scriptEngine*/)
{
    // Shared by every engine; the process owns it, never the script engine.
    SettingsStore* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void SettingsStore::restore()
{
    const auto stored = m_storage.getItem(storage_keys::kSettings);
    if (!stored)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(QLatin1String("version"));
    // A parse error, a non-object, a missing or non-numeric version, or any other version number
    // all drop the whole record.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !version.isDouble() ||
        version.toDouble() != kVersion) {
        // Defaults stay; the record is replaced at the next change.
        qCWarning(lcStorage) << "[settings] ignored a stored settings record it cannot read";
        return;
    }
    applyState(record.value(QLatin1String("state")).toObject());
    // Remembering the text just read lets persist skip rewriting an identical record. After a
    // failed read it stays empty, so the first persist writes a fresh record.
    m_lastWritten = *stored;
}

// A stored field wins when it has the right shape; anything else keeps the default.
void SettingsStore::applyState(const QJsonObject& state)
{
    const QJsonValue locale = state.value(QLatin1String("localePreference"));
    // Only values i18n::isLocalePreference accepts replace the default.
    if (locale.isString() && i18n::isLocalePreference(locale.toString()))
        m_localePreference = locale.toString();

    // Only strings are taken; JSON null or a number leaves the field as it was.
    for (auto [name, field] : {std::pair{"micDeviceId", &m_micDeviceId},
                               std::pair{"outputDeviceId", &m_outputDeviceId}}) {
        const QJsonValue value = state.value(QLatin1String(name));
        if (value.isString())
            *field = value.toString();
    }

    const QJsonValue noiseSuppression = state.value(QLatin1String("noiseSuppressionEnabled"));
    if (noiseSuppression.isBool())
        m_noiseSuppressionEnabled = noiseSuppression.toBool();
    for (auto [name, field] :
         {std::pair{"inputGain", &m_inputGain}, std::pair{"outputVolume", &m_outputVolume}}) {
        const QJsonValue value = state.value(QLatin1String(name));
        // These two values are taken as stored, without clamping.
        if (value.isDouble())
            *field = value.toDouble();
    }
    const QJsonValue roomVolume = state.value(QLatin1String("roomSoundEffectsVolume"));
    if (roomVolume.isDouble())
        m_roomSoundEffectsVolume = clampRoomSoundEffectsVolume(roomVolume.toDouble());

    const QJsonObject muted = state.value(QLatin1String("localMutedUsersByServer")).toObject();
    for (auto server = muted.begin(); server != muted.end(); ++server) {
        QStringList users;
        // Non-strings and repeats are dropped, and a server left with no users is not inserted, so
        // every kept list is non-empty.
        for (const QJsonValue& user : server.value().toArray())
            if (user.isString() && !users.contains(user.toString()))
                users << user.toString();
        if (!users.isEmpty())
            m_localMuted.insert(server.key(), users);
    }

    const QJsonObject volumes = state.value(QLatin1String("memberVolumesByServer")).toObject();
    for (auto server = volumes.begin(); server != volumes.end(); ++server) {
        QHash<QString, int> members;
        const QJsonObject entries = server.value().toObject();
        for (auto member = entries.begin(); member != entries.end(); ++member) {
            if (!member.value().isDouble())
                continue;
            const int volume = clampMemberVolume(member.value().toDouble());
            // Stored 100s are dropped, keeping the same rule setMemberVolume keeps: a missing
            // entry means untuned.
            if (volume != kUntunedVolume)
                members.insert(member.key(), volume);
        }
        if (!members.isEmpty())
            m_memberVolumes.insert(server.key(), members);
    }

    const QJsonValue mode = state.value(QLatin1String("voiceActivationMode"));
    // Comparing JSON values means a non-string never matches either mode.
    if (mode == QJsonValue(kOpenMic) || mode == QJsonValue(kPushToTalk))
        m_voiceActivationMode = mode.toString();
    const QJsonValue shortcut = state.value(QLatin1String("pushToTalkShortcut"));
    if (shortcut.isString())
        m_pushToTalkShortcut = shortcut.toString();
}

// Mirrors applyState field for field. The push-to-talk registration status and error are not part
// of the record.
QJsonObject SettingsStore::persistedState() const
{
    QJsonObject muted;
    for (auto it = m_localMuted.cbegin(); it != m_localMuted.cend(); ++it)
        muted.insert(it.key(), QJsonArray::fromStringList(it.value()));
    QJsonObject volumes;
    for (auto server = m_memberVolumes.cbegin(); server != m_memberVolumes.cend(); ++server) {
        QJsonObject members;
        for (auto member = server->cbegin(); member != server->cend(); ++member)
            members.insert(member.key(), member.value());
        volumes.insert(server.key(), members);
    }
    return QJsonObject{
        {QLatin1String("localePreference"), m_localePreference},
        {QLatin1String("micDeviceId"), optionalJson(m_micDeviceId)},
        {QLatin1String("outputDeviceId"), optionalJson(m_outputDeviceId)},
        {QLatin1String("noiseSuppressionEnabled"), m_noiseSuppressionEnabled},
        {QLatin1String("inputGain"), m_inputGain},
        {QLatin1String("outputVolume"), m_outputVolume},
        {QLatin1String("roomSoundEffectsVolume"), m_roomSoundEffectsVolume},
        {QLatin1String("localMutedUsersByServer"), muted},
        {QLatin1String("memberVolumesByServer"), volumes},
        {QLatin1String("voiceActivationMode"), m_voiceActivationMode},
        {QLatin1String("pushToTalkShortcut"), m_pushToTalkShortcut},
    };
}

void SettingsStore::persist()
{
    const QJsonObject record{{QLatin1String("state"), persistedState()},
                             {QLatin1String("version"), kVersion}};
    const QString text = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // Identical text causes no storage write, for example when a setter is called with the current
    // value.
    if (text == m_lastWritten)
        return;
    // m_lastWritten advances only after a successful write, so a failed write is tried again at
    // the next persist.
    if (m_storage.setItem(storage_keys::kSettings, text))
        m_lastWritten = text;
}

bool SettingsStore::setLocalePreference(const QString& preference)
{
    if (!i18n::isLocalePreference(preference)) {
        qCWarning(lcStorage) << "[settings] refused locale preference" << preference;
        return false;
    }
    const bool changed = preference != m_localePreference;
    m_localePreference = preference;
    // persist runs before the signal, so a handler that reads storage sees the new value.
    persist();
    if (changed)
        emit localePreferenceChanged();
    return true;
}

void SettingsStore::setMicDeviceId(const QVariant& deviceId)
{
    const auto value = optionalText(deviceId);
    const bool changed = value != m_micDeviceId;
    m_micDeviceId = value;
    persist();
    if (changed)
        emit micDeviceIdChanged();
}

void SettingsStore::setOutputDeviceId(const QVariant& deviceId)
{
    const auto value = optionalText(deviceId);
    const bool changed = value != m_outputDeviceId;
    m_outputDeviceId = value;
    persist();
    if (changed)
        emit outputDeviceIdChanged();
}

void SettingsStore::setNoiseSuppressionEnabled(bool enabled)
{
    const bool changed = enabled != m_noiseSuppressionEnabled;
    m_noiseSuppressionEnabled = enabled;
    persist();
    if (changed)
        emit noiseSuppressionEnabledChanged();
}

void SettingsStore::setInputGain(double gain)
{
    // Written as negated equality, so a NaN gain always counts as a change.
    const bool changed = !(gain == m_inputGain);
    m_inputGain = gain;
    persist();
    if (changed)
        emit inputGainChanged();
}

void SettingsStore::setOutputVolume(double volume)
{
    const bool changed = !(volume == m_outputVolume);
    m_outputVolume = volume;
    persist();
    if (changed)
        emit outputVolumeChanged();
}

void SettingsStore::setRoomSoundEffectsVolume(const QVariant& volume)
{
    // The change test uses the clamped value, so setting 130 when the volume is already 100 emits
    // nothing.
    const int clamped = clampRoomSoundEffectsVolume(volume);
    const bool changed = clamped != m_roomSoundEffectsVolume;
    m_roomSoundEffectsVolume = clamped;
    persist();
    if (changed)
        emit roomSoundEffectsVolumeChanged();
}

void SettingsStore::setMemberLocallyMuted(const QString& serverId, const QString& userId,
                                          bool muted)
{
    QStringList users = m_localMuted.value(serverId);
    const bool present = users.contains(userId);
    if (muted && !present)
        users << userId;
    else if (!muted && present)
        users.removeAll(userId);
    // Asking for the state the user is already in changes nothing: muting an already muted user
    // emits no signal.
    const bool changed = muted != present;
    // Rewritten either way, so an empty list never stays.
    if (users.isEmpty())
        m_localMuted.remove(serverId);
    else
        m_localMuted.insert(serverId, users);
    persist();
    if (changed)
        emit localMutedUsersByServerChanged();
}

void SettingsStore::setMemberVolume(const QString& serverId, const QString& userId,
                                    const QVariant& volume)
{
    const int clamped = clampMemberVolume(volume);
    QHash<QString, int> members = m_memberVolumes.value(serverId);
    // A user with no entry reads as 100, so setting 100 for them stores nothing and emits nothing.
    const int before = members.value(userId, kUntunedVolume);
    // Setting a user back to 100 removes their entry, and removes the server entry when it was the
    // last one, so a missing entry always means untuned.
    if (clamped == kUntunedVolume)
        members.remove(userId);
    else
        members.insert(userId, clamped);
    if (members.isEmpty())
        m_memberVolumes.remove(serverId);
    else
        m_memberVolumes.insert(serverId, members);
    persist();
    if (before != clamped)
        emit memberVolumesByServerChanged();
}

bool SettingsStore::setVoiceActivationMode(const QString& mode)
{
    // Exact comparison; a refused mode leaves the field and the stored record untouched.
    if (mode != kOpenMic && mode != kPushToTalk) {
        qCWarning(lcStorage) << "[settings] refused voice activation mode" << mode;
        return false;
    }
    const bool changed = mode != m_voiceActivationMode;
    m_voiceActivationMode = mode;
    persist();
    if (changed)
        emit voiceActivationModeChanged();
    return true;
}

void SettingsStore::setPushToTalkShortcut(const QString& shortcut)
{
    // Any text is accepted; the shortcut's format is not checked here.
    const bool changed = shortcut != m_pushToTalkShortcut;
    m_pushToTalkShortcut = shortcut;
    persist();
    if (changed)
        emit pushToTalkShortcutChanged();
}

void SettingsStore::setPushToTalkRegistrationState(const QString& status, const QVariant& error)
{
    const auto errorText = optionalText(error);
    const bool changed =
        status != m_pushToTalkRegistrationStatus || errorText != m_pushToTalkRegistrationError;
    m_pushToTalkRegistrationStatus = status;
    m_pushToTalkRegistrationError = errorText;
    // Status and error are not in persistedState, so this persist writes only when the rest of the
    // record differs from the last text read or written.
    persist();
    if (changed)
        emit pushToTalkRegistrationChanged();
}

int SettingsStore::memberVolume(const QString& serverId, const QString& userId) const
{
    // A missing server and a missing user both fall back to 100.
    return m_memberVolumes.value(serverId).value(userId, kUntunedVolume);
}

bool SettingsStore::isMemberLocallyMuted(const QString& serverId, const QString& userId) const
{
    return m_localMuted.value(serverId).contains(userId);
}

QVariant SettingsStore::micDeviceIdValue() const
{
    return optionalValue(m_micDeviceId);
}

QVariant SettingsStore::outputDeviceIdValue() const
{
    return optionalValue(m_outputDeviceId);
}

QVariantMap SettingsStore::localMutedUsersByServerValue() const
{
    QVariantMap map;
    for (auto it = m_localMuted.cbegin(); it != m_localMuted.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap SettingsStore::memberVolumesByServerValue() const
{
    QVariantMap map;
    for (auto server = m_memberVolumes.cbegin(); server != m_memberVolumes.cend(); ++server) {
        QVariantMap members;
        // Nested maps let QML look up a volume by server id and then by user id.
        for (auto member = server->cbegin(); member != server->cend(); ++member)
            members.insert(member.key(), member.value());
        map.insert(server.key(), members);
    }
    return map;
}

QVariant SettingsStore::pushToTalkRegistrationErrorValue() const
{
    return optionalValue(m_pushToTalkRegistrationError);
}

} // namespace parlino::state
