#pragma once

// The voice room the user is in and every known voice roster. Participants and rosters are row
// models: one person's flag changing (speaking, muted) is one row's dataChanged, never a reset.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace parlino::state {

struct VoiceMember
{
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    bool isMuted = false;
    bool isSpeaking = false;

    friend bool operator==(const VoiceMember&, const VoiceMember&) = default;
};

// Fields left out are kept as they are.
struct VoiceMemberPatch
{
    std::optional<QString> displayName;
    std::optional<std::optional<QString>> avatarUrl;
    std::optional<bool> isMuted;
    std::optional<bool> isSpeaking;
};

enum class VoiceScope { Channel, Conversation };

class VoiceMemberList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        AvatarUrlRole,
        MutedRole,
        SpeakingRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_members.size()); }
    const QList<VoiceMember>& members() const { return m_members; }
    const VoiceMember* find(const QString& userId) const;

    // Each returns whether anything changed.
    bool replace(const QList<VoiceMember>& members);
    bool upsert(const VoiceMember& member);
    bool remove(const QString& userId);
    bool patch(const QString& userId, const VoiceMemberPatch& patch);

signals:
    void countChanged();
    void changed();

private:
    qsizetype indexOf(const QString& userId) const;

    QList<VoiceMember> m_members;
};

class VoiceStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString activeScope READ activeScopeName NOTIFY activeRoomChanged)
    Q_PROPERTY(QString activeChannelId READ activeChannelIdValue NOTIFY activeRoomChanged)
    Q_PROPERTY(QString activeConversationId READ activeConversationIdValue NOTIFY activeRoomChanged)
    Q_PROPERTY(QObject* participants READ participantsObject CONSTANT)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(bool isDeafened READ isDeafened NOTIFY isDeafenedChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(bool canPublishMicrophone READ canPublishMicrophone NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShareScreen READ canShareScreen NOTIFY capabilitiesChanged)
    Q_PROPERTY(QString connectionQuality READ connectionQuality NOTIFY connectionQualityChanged)
    Q_PROPERTY(QString activeScreenShareUserId READ activeScreenShareUserIdValue NOTIFY
                   screenSharesChanged)
    Q_PROPERTY(bool screenShareStarting READ screenShareStarting NOTIFY screenSharesChanged)

public:
    explicit VoiceStore(QObject* parent = nullptr);
    ~VoiceStore() override;

    std::optional<VoiceScope> activeScope() const { return m_scope; }
    std::optional<QString> activeChannelId() const { return m_channelId; }
    std::optional<QString> activeConversationId() const { return m_conversationId; }
    VoiceMemberList& participants() { return m_participants; }
    const VoiceMemberList& participants() const { return m_participants; }
    bool isMuted() const { return m_muted; }
    bool isDeafened() const { return m_deafened; }
    bool connecting() const { return m_connecting; }
    bool canPublishMicrophone() const { return m_canPublishMicrophone; }
    bool canShareScreen() const { return m_canShareScreen; }
    // excellent, good, poor, lost or unknown.
    QString connectionQuality() const { return m_quality; }
    QStringList screenShares() const { return m_screenShares; }
    std::optional<QString> activeScreenShareUserId() const { return m_activeScreenShare; }
    bool screenShareStarting() const { return m_screenShareStarting; }

    // The roster of one room; an unknown room has an empty one, made on first ask.
    VoiceMemberList& channelRoster(const QString& channelId);
    VoiceMemberList& conversationRoster(const QString& conversationId);
    QList<VoiceMember> channelParticipants(const QString& channelId) const;
    QList<VoiceMember> conversationParticipants(const QString& conversationId) const;
    Q_INVOKABLE QObject* channelRosterModel(const QString& channelId);
    Q_INVOKABLE QObject* conversationRosterModel(const QString& conversationId);

    void setActiveChannel(const std::optional<QString>& channelId);
    void setActiveConversation(const std::optional<QString>& conversationId);
    void setParticipants(const QList<VoiceMember>& participants);
    void addParticipant(const VoiceMember& participant);
    void updateParticipant(const QString& userId, const VoiceMemberPatch& patch);
    void removeParticipant(const QString& userId);
    void upsertChannelParticipant(const QString& channelId, const VoiceMember& participant);
    void removeChannelParticipant(const QString& channelId, const QString& userId);
    void upsertConversationParticipant(const QString& conversationId,
                                       const VoiceMember& participant);
    void removeConversationParticipant(const QString& conversationId, const QString& userId);
    void setChannelParticipantsSnapshot(const QStringList& channelIds,
                                        const QHash<QString, QList<VoiceMember>>& rosters);
    void setConversationParticipantsSnapshot(const QStringList& conversationIds,
                                             const QHash<QString, QList<VoiceMember>>& rosters);
    void updateUserProfile(const QString& userId, const VoiceMemberPatch& patch);
    void setMuted(bool muted);
    void setDeafened(bool deafened);
    void setConnecting(bool connecting);
    void setConnectionQuality(const QString& quality);
    void setSessionPublishCapabilities(bool canPublishMicrophone, bool canShareScreen);
    void setScreenShares(const QStringList& userIds);
    void setActiveScreenShare(const std::optional<QString>& userId);
    void setScreenShareStarting(bool starting);
    // Every field but the two rosters back to its initial value.
    void resetConnection();
    // Everything, rosters included (sign-out).
    void resetAll();

signals:
    void activeRoomChanged();
    void isMutedChanged();
    void isDeafenedChanged();
    void connectingChanged();
    void capabilitiesChanged();
    void connectionQualityChanged();
    void screenSharesChanged();
    void channelRostersChanged(const QString& channelId);
    void conversationRostersChanged(const QString& conversationId);

private:
    QString activeScopeName() const;
    QString activeChannelIdValue() const { return m_channelId.value_or(QString()); }
    QString activeConversationIdValue() const { return m_conversationId.value_or(QString()); }
    QString activeScreenShareUserIdValue() const { return m_activeScreenShare.value_or(QString()); }
    QObject* participantsObject() { return &m_participants; }
    // The joined room's roster, or null outside a room.
    VoiceMemberList* joinedRoster(bool create);
    void notifyJoinedRoster();
    VoiceMemberList& rosterIn(QHash<QString, VoiceMemberList*>& rosters, const QString& id,
                              bool channel);

    std::optional<VoiceScope> m_scope;
    std::optional<QString> m_channelId;
    std::optional<QString> m_conversationId;
    VoiceMemberList m_participants;
    QHash<QString, VoiceMemberList*> m_channelRosters;
    QHash<QString, VoiceMemberList*> m_conversationRosters;
    bool m_muted = false;
    bool m_deafened = false;
    bool m_connecting = false;
    bool m_canPublishMicrophone = false;
    bool m_canShareScreen = false;
    QString m_quality = QStringLiteral("unknown");
    QStringList m_screenShares;
    std::optional<QString> m_activeScreenShare;
    bool m_screenShareStarting = false;
};

} // namespace parlino::state
