/*
 * A QML singleton holding this device's locale, audio, push-to-talk and per-server member
 * preferences, each exposed as a read-only property with a change signal. QML reads through the
 * properties and changes values only through the Q_INVOKABLE actions. The optional and hash
 * members reach QML through the *Value accessors as QVariant or QVariantMap. Both push-to-talk
 * registration properties share one signal, so bindings on either re-read when the pair is set.
 * persistedState gives the JSON kept under the record's "state" key.
 */
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Forward declarations are enough for the create factory's parameters.
class QQmlEngine;
class QJSEngine;

namespace parlino::state {

// Only a reference is held, so the storage must outlive the store.
class LocalStorage;

// Member volume in percent: not a finite number gives 100, else rounded (halves up) into 0..200.
int clampMemberVolume(const QVariant& volume);
// Join and leave sound volume: not a finite number gives 50, else rounded into 0..100.
int clampRoomSoundEffectsVolume(const QVariant& volume);

// The device's preferences. Read synchronously from local storage when created, written back
// whole after every action. Outlives sign-outs: it belongs to the device, not to the user.
class SettingsStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString localePreference READ localePreference NOTIFY localePreferenceChanged)
    Q_PROPERTY(QVariant micDeviceId READ micDeviceIdValue NOTIFY micDeviceIdChanged)
    Q_PROPERTY(QVariant outputDeviceId READ outputDeviceIdValue NOTIFY outputDeviceIdChanged)
    Q_PROPERTY(bool noiseSuppressionEnabled READ noiseSuppressionEnabled NOTIFY
                   noiseSuppressionEnabledChanged)
    Q_PROPERTY(double inputGain READ inputGain NOTIFY inputGainChanged)
    Q_PROPERTY(double outputVolume READ outputVolume NOTIFY outputVolumeChanged)
    Q_PROPERTY(
        int roomSoundEffectsVolume READ roomSoundEffectsVolume NOTIFY roomSoundEffectsVolumeChanged)
    Q_PROPERTY(QVariantMap localMutedUsersByServer READ localMutedUsersByServerValue NOTIFY
                   localMutedUsersByServerChanged)
    Q_PROPERTY(QVariantMap memberVolumesByServer READ memberVolumesByServerValue NOTIFY
                   memberVolumesByServerChanged)
    Q_PROPERTY(
        QString voiceActivationMode READ voiceActivationMode NOTIFY voiceActivationModeChanged)
    Q_PROPERTY(QString pushToTalkShortcut READ pushToTalkShortcut NOTIFY pushToTalkShortcutChanged)
    Q_PROPERTY(QString pushToTalkRegistrationStatus READ pushToTalkRegistrationStatus NOTIFY
                   pushToTalkRegistrationChanged)
    Q_PROPERTY(QVariant pushToTalkRegistrationError READ pushToTalkRegistrationErrorValue NOTIFY
                   pushToTalkRegistrationChanged)

public:
    // Written beside "state" in the settings record, which is {"state": {...}, "version": 0}.
    static constexpr int kVersion = 0;

    // Keeps the storage by reference in m_storage.
    explicit SettingsStore(LocalStorage& storage, QObject* parent = nullptr);

    // The store of this process, over LocalStorage::shared().
    static SettingsStore& shared();
    // The static factory that QML_SINGLETON uses to get the instance a QML engine sees.
    static SettingsStore* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString localePreference() const { return m_localePreference; }
    // An empty optional stands for the system default device.
    std::optional<QString> micDeviceId() const { return m_micDeviceId; }
    std::optional<QString> outputDeviceId() const { return m_outputDeviceId; }
    bool noiseSuppressionEnabled() const { return m_noiseSuppressionEnabled; }
    double inputGain() const { return m_inputGain; }
    double outputVolume() const { return m_outputVolume; }
    int roomSoundEffectsVolume() const { return m_roomSoundEffectsVolume; }
    // A reference into the store: it stays valid while the store lives and reflects later actions.
    const QHash<QString, QStringList>& localMutedUsersByServer() const { return m_localMuted; }
    const QHash<QString, QHash<QString, int>>& memberVolumesByServer() const
    {
        return m_memberVolumes;
    }
    QString voiceActivationMode() const { return m_voiceActivationMode; }
    QString pushToTalkShortcut() const { return m_pushToTalkShortcut; }
    QString pushToTalkRegistrationStatus() const { return m_pushToTalkRegistrationStatus; }
    // Set only through setPushToTalkRegistrationState, never from storage.
    std::optional<QString> pushToTalkRegistrationError() const
    {
        return m_pushToTalkRegistrationError;
    }

    // Actions. The choice-valued ones refuse values outside their choices (and say so by
    // returning false); nothing else is validated beyond the two clamped volumes.
    Q_INVOKABLE bool setLocalePreference(const QString& preference);
    // A device id of null (an invalid or null QVariant) means the system default.
    Q_INVOKABLE void setMicDeviceId(const QVariant& deviceId);
    // Null means the system default, as with the microphone.
    Q_INVOKABLE void setOutputDeviceId(const QVariant& deviceId);
    Q_INVOKABLE void setNoiseSuppressionEnabled(bool enabled);
    // Stored as given: gain and output volume get no clamping.
    Q_INVOKABLE void setInputGain(double gain);
    Q_INVOKABLE void setOutputVolume(double volume);
    // Takes a QVariant so clampRoomSoundEffectsVolume can map a non-number to 50.
    Q_INVOKABLE void setRoomSoundEffectsVolume(const QVariant& volume);
    Q_INVOKABLE void setMemberLocallyMuted(const QString& serverId, const QString& userId,
                                           bool muted);
    // The volume passes through clampMemberVolume, so "abc" gives 100 and 250 gives 200.
    Q_INVOKABLE void setMemberVolume(const QString& serverId, const QString& userId,
                                     const QVariant& volume);
    // Returns false and keeps the old mode when the value is not one of the accepted choices.
    Q_INVOKABLE bool setVoiceActivationMode(const QString& mode);
    Q_INVOKABLE void setPushToTalkShortcut(const QString& shortcut);
    // Not persisted: the shortcut is registered anew at each start.
    Q_INVOKABLE void setPushToTalkRegistrationState(const QString& status,
                                                    const QVariant& error = {});

    Q_INVOKABLE int memberVolume(const QString& serverId, const QString& userId) const;
    Q_INVOKABLE bool isMemberLocallyMuted(const QString& serverId, const QString& userId) const;

    // The persisted fields as stored under "state".
    QJsonObject persistedState() const;

    // QML-facing forms of the optional and hash members, read by the Q_PROPERTY declarations.
    QVariant micDeviceIdValue() const;
    QVariant outputDeviceIdValue() const;
    QVariantMap localMutedUsersByServerValue() const;
    QVariantMap memberVolumesByServerValue() const;
    QVariant pushToTalkRegistrationErrorValue() const;

signals:
    void localePreferenceChanged();
    void micDeviceIdChanged();
    void outputDeviceIdChanged();
    void noiseSuppressionEnabledChanged();
    void inputGainChanged();
    void outputVolumeChanged();
    void roomSoundEffectsVolumeChanged();
    void localMutedUsersByServerChanged();
    void memberVolumesByServerChanged();
    void voiceActivationModeChanged();
    void pushToTalkShortcutChanged();
    // Emitted for both status and error, which change together.
    void pushToTalkRegistrationChanged();

private:
    void restore();
    void applyState(const QJsonObject& state);
    void persist();

    // Every persisted action writes through this storage.
    LocalStorage& m_storage;
    QString m_lastWritten;

    QString m_localePreference;
    std::optional<QString> m_micDeviceId;
    std::optional<QString> m_outputDeviceId;
    // Defaults used until stored state replaces them.
    bool m_noiseSuppressionEnabled = true;
    double m_inputGain = 100;
    double m_outputVolume = 100;
    // Matches the fallback of clampRoomSoundEffectsVolume.
    int m_roomSoundEffectsVolume = 50;
    // Server id to the ids of users muted locally on that server.
    QHash<QString, QStringList> m_localMuted;
    // Server id, then user id, to a volume percent in 0..200.
    QHash<QString, QHash<QString, int>> m_memberVolumes;
    QString m_voiceActivationMode;
    QString m_pushToTalkShortcut;
    // Registration status and error live in memory only.
    QString m_pushToTalkRegistrationStatus;
    std::optional<QString> m_pushToTalkRegistrationError;
};

} // namespace parlino::state
