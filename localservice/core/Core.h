#pragma once

#include "core/ApiError.h"
#include "core/Clock.h"
#include "core/Crypto.h"
#include "core/Realtime.h"
#include "core/Store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace ls {

struct ServiceOptions
{
    quint16 port = 5080;
    qint64 tokenLifetimeSeconds = 900;
    QByteArray signingKey; // empty: random per start
    QString stateFile;
    QString updateKeyFile;
    // Non-zero: voice joins hand out the media server at wss on this https port.
    quint16 mediaTlsPort = 0;
};

// The service's state and the rules shared by every REST module and the hub: lookups, permission
// evaluation, rendering of wire records for a viewer, event delivery and notifications.
class Core
{
public:
    explicit Core(ServiceOptions options);

    Store store;
    Clock clock;

    const ServiceOptions& options() const { return m_options; }
    void setPort(quint16 port) { m_options.port = port; }
    void setMediaTlsPort(quint16 port) { m_options.mediaTlsPort = port; }
    QString origin() const;
    const Signer& signer() const { return *m_signer; }
    void setRealtime(Realtime* realtime) { m_realtime = realtime; }
    // Told whenever someone's voice state ends, with the media room it named
    // ("channel:<id>" or "conversation:<id>"), so that media session ends too.
    void setVoiceEndedHandler(std::function<void(const QString& room, const QString& userId)> f)
    {
        m_voiceEnded = std::move(f);
    }
    // A media session ended for good: the voice state it belonged to ends with it.
    void endVoiceForMedia(const QString& room, const QString& userId);
    Realtime* realtime() const { return m_realtime; }
    // Called after every change, so the state file follows the store.
    void setChangeHook(std::function<void()> hook) { m_changed = std::move(hook); }
    void changed()
    {
        if (m_changed)
            m_changed();
    }

    // --- sessions (CoreSessions.cpp)
    QJsonObject issueSession(const QString& userId, const QString& familyId = {});
    // The user id of a valid access token; empty when invalid or expired.
    QString authenticate(const QString& accessToken) const;
    void expireAccessTokens() { ++m_tokenGeneration; }
    QString createHandoffCode(const QString& userId);

    // --- lookups
    const QJsonObject* user(const QString& id) const;
    const QJsonObject* server(const QString& id) const;
    const QJsonObject* channel(const QString& id) const;
    const QJsonObject* message(const QString& id) const;
    const QJsonObject* member(const QString& serverId, const QString& userId) const;
    const QJsonObject* conversation(const QString& id) const;
    QJsonObject* mutableMember(const QString& serverId, const QString& userId);
    std::vector<QJsonObject> membersOf(const QString& serverId) const;
    std::vector<QJsonObject> channelsOf(const QString& serverId) const;
    std::vector<QJsonObject> rolesOf(const QString& serverId) const;
    QStringList serverIdsOf(const QString& userId) const;
    QString defaultRoleId(const QString& serverId) const;
    bool isBlockedEitherWay(const QString& a, const QString& b) const;
    bool areFriends(const QString& a, const QString& b) const;
    QStringList friendIdsOf(const QString& userId) const;
    bool isTimedOut(const QJsonObject& member) const;
    QString findDirectConversation(const QString& a, const QString& b) const;

    // --- permissions (CorePermissions.cpp)
    QSet<QString> serverPermissions(const QString& serverId, const QString& userId) const;
    QSet<QString> channelPermissions(const QString& channelId, const QString& userId) const;
    bool hasServerPermission(const QString& serverId, const QString& userId,
                             const QString& permission) const;
    bool hasChannelPermission(const QString& channelId, const QString& userId,
                              const QString& permission) const;
    int rank(const QString& serverId, const QString& userId) const;
    // Hierarchy rule of moderation: owner over everyone else, otherwise strictly higher rank.
    bool outranks(const QString& serverId, const QString& actorId, const QString& targetId) const;

    // --- wire records (CoreViews.cpp)
    QJsonObject currentUserJson(const QString& userId) const;
    QJsonObject serverJson(const QJsonObject& server, const QString& viewerId) const;
    QJsonObject channelJson(const QJsonObject& channel, const QString& viewerId) const;
    QJsonObject categoryJson(const QJsonObject& category) const;
    QJsonObject roleJson(const QJsonObject& role) const;
    QJsonObject memberJson(const QJsonObject& member) const;
    QJsonObject messageJson(const QJsonObject& message, const QString& viewerId) const;
    QJsonArray reactionsJson(const QJsonObject& message, const QString& viewerId) const;
    QJsonObject conversationJson(const QJsonObject& conversation, const QString& viewerId) const;
    QJsonObject readStateJson(const QString& channelId, const QString& userId) const;
    QJsonObject inviteJson(const QJsonObject& invite) const;
    QJsonObject emojiJson(const QJsonObject& emoji, const QString& viewerServerId = {}) const;
    QJsonObject participantJson(const QString& userId) const;
    QJsonObject userSummaryJson(const QString& userId) const;
    QString attachmentUrl(const QString& objectKey) const;
    // The unsigned address of a public object (avatars, emoji), on the origin serving now.
    QString publicObjectUrl(const QString& objectKey) const;
    QString emojiImageUrl(const QJsonObject& emoji) const;
    QString userStatus(const QString& userId) const;

    // --- events and notifications (CoreEvents.cpp)
    void toUser(const QString& userId, const QString& event, const QJsonObject& payload);
    void toServer(const QString& serverId, const QString& event, const QJsonObject& payload);
    void toMembers(const QString& serverId, const QString& event, const QJsonObject& payload);
    void toChannelViewers(const QString& channelId, const QString& event,
                          const std::function<QJsonObject(const QString& viewerId)>& payload);
    void toConversation(const QJsonObject& conversation, const QString& event,
                        const std::function<QJsonObject(const QString& viewerId)>& payload);
    void notify(const QString& userId, QJsonObject notification);
    QJsonObject notificationCounts(const QString& userId) const;
    // Tells servers and friends a user's presence; `status` overrides the computed one.
    void presenceChanged(const QString& userId, const QString& status = {});
    void profileChanged(const QString& userId);
    void logModeration(const QString& serverId, const QString& actionType, const QString& actorId,
                       const QString& targetId, const QJsonValue& reason);

    // Server removal and membership end share their bookkeeping.
    void removeMembership(const QString& serverId, const QString& userId);
    void deleteServer(const QString& serverId);
    void leaveVoice(const QString& userId);

private:
    ServiceOptions m_options;
    std::unique_ptr<Signer> m_signer;
    Realtime* m_realtime = nullptr;
    std::function<void(const QString&, const QString&)> m_voiceEnded;
    std::function<void()> m_changed;
    qint64 m_tokenGeneration = 1;
};

} // namespace ls
