#pragma once

// The signed-in user, and the sign-out that walks every other piece back to its start.

#include "service/records/UserRecords.h"
#include "state/ProfilePatch.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace parlino::state {

class ConversationStore;
class FriendsStore;
class MessageStore;
class ReadStateStore;
class ServerStore;
class WorkspaceStore;

// The own user id recorded in the stored user text; none when the text is missing, is not a JSON
// object, or names no id.
std::optional<QString> storedUserId(const std::optional<QString>& storedUserText);

// Where the session is kept. A sign-in writes tokens and user in one go, so that no reader ever
// finds the tokens of one session beside the user of another; a profile change rewrites the user.
struct AuthStorage
{
    std::function<void(const QString& accessToken, const QString& refreshToken,
                       const QString& userJson)>
        writeSession;
    std::function<void(const QString& userJson)> writeUser;
    std::function<std::optional<QString>()> readUser;
    std::function<bool()> hasAccessToken;
};

// The sign-out steps owned by other pieces, run in this order before the stores here are reset.
// A missing step is skipped.
struct SignOutSteps
{
    std::function<QCoro::Task<>()> leaveVoiceChannel;
    std::function<QCoro::Task<>()> stopHub;
    std::function<void()> clearSession;
    std::function<void()> resetPresence;
    std::function<void()> resetRealtime;
    std::function<void()> resetAllVoice;
};

struct ClientStores
{
    QPointer<MessageStore> messages;
    QPointer<ServerStore> servers;
    QPointer<ReadStateStore> readState;
    QPointer<FriendsStore> friends;
    QPointer<ConversationStore> conversations;
    QPointer<WorkspaceStore> workspace;
};

class AuthStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AuthStore is created once by the application")

public:
    explicit AuthStore(AuthStorage storage, QObject* parent = nullptr);

    void setSignOutSteps(SignOutSteps steps) { m_steps = std::move(steps); }
    void setStores(const ClientStores& stores) { m_stores = stores; }

    const std::optional<service::CurrentUser>& user() const { return m_user; }
    bool isAuthenticated() const { return m_isAuthenticated; }
    std::optional<QString> storedUserId() const;

    void setAuth(const service::CurrentUser& user, const QString& accessToken,
                 const QString& refreshToken);
    // Takes the given fields into the user and stores the merged record; nothing when signed out.
    void updateUser(const QJsonObject& partial);
    void updateUser(const ProfilePatch& patch);
    // A second call while one runs waits for the first instead of starting again.
    QCoro::Task<> logout();
    void initFromStorage();
    // A session record that was stored elsewhere (a token refresh answers the user with the
    // tokens): its user becomes the signed-in user. A record without a user changes nothing.
    void adoptStoredSession(const QJsonObject& user);

signals:
    void userChanged();
    void isAuthenticatedChanged();
    void signedOut();

private:
    void install(const std::optional<service::CurrentUser>& user, bool authenticated);

    AuthStorage m_storage;
    SignOutSteps m_steps;
    ClientStores m_stores;
    std::optional<service::CurrentUser> m_user;
    bool m_isAuthenticated = false;
    bool m_signingOut = false;
    // The id last read from the stored user text, with that text: hub handlers ask for it on
    // every event.
    mutable std::optional<std::pair<QString, std::optional<QString>>> m_storedUserId;
};

} // namespace parlino::state
