#include "state/AuthStore.h"

#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/ServerStore.h"
#include "state/WorkspaceStore.h"

#include <QJsonDocument>
#include <qcoro/qcorosignal.h>

namespace parlino::state {

using service::CurrentUser;

namespace {

std::optional<QJsonObject> parseObject(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString compactJson(const CurrentUser& user)
{
    return QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact));
}

// A stored user record, with the defaults of the record reader and no status read as offline.
CurrentUser storedUser(const QJsonObject& record)
{
    CurrentUser user = CurrentUser::fromJson(record);
    if (user.status.isEmpty())
        user.status = QStringLiteral("offline");
    return user;
}

} // namespace

std::optional<QString> storedUserId(const std::optional<QString>& storedUserText)
{
    const std::optional<QJsonObject> object = parseObject(storedUserText);
    if (!object)
        return std::nullopt;
    const QJsonValue id = object->value(QLatin1String("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

AuthStore::AuthStore(AuthStorage storage, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
{}

std::optional<QString> AuthStore::storedUserId() const
{
    const std::optional<QString> text = m_storage.readUser ? m_storage.readUser() : std::nullopt;
    if (!text)
        return std::nullopt;
    if (!m_storedUserId || m_storedUserId->first != *text)
        m_storedUserId.emplace(*text, state::storedUserId(text));
    return m_storedUserId->second;
}

void AuthStore::install(const std::optional<CurrentUser>& user, bool authenticated)
{
    const bool userMoved = m_user != user;
    const bool authMoved = m_isAuthenticated != authenticated;
    m_user = user;
    m_isAuthenticated = authenticated;
    if (userMoved)
        emit userChanged();
    if (authMoved)
        emit isAuthenticatedChanged();
}

void AuthStore::setAuth(const CurrentUser& user, const QString& accessToken,
                        const QString& refreshToken)
{
    if (m_storage.writeSession)
        m_storage.writeSession(accessToken, refreshToken, compactJson(user));
    install(user, true);
}

void AuthStore::updateUser(const QJsonObject& partial)
{
    if (!m_user)
        return;
    QJsonObject merged = m_user->toJson();
    for (auto it = partial.begin(); it != partial.end(); ++it)
        merged.insert(it.key(), it.value());
    const CurrentUser user = CurrentUser::fromJson(merged);
    if (m_storage.writeUser)
        m_storage.writeUser(compactJson(user));
    install(user, m_isAuthenticated);
}

void AuthStore::updateUser(const ProfilePatch& patch)
{
    QJsonObject partial;
    if (patch.displayName)
        partial.insert(QLatin1String("displayName"), *patch.displayName);
    if (patch.avatarUrl)
        partial.insert(QLatin1String("avatarUrl"),
                       *patch.avatarUrl ? QJsonValue(**patch.avatarUrl) : QJsonValue());
    if (patch.username)
        partial.insert(QLatin1String("username"), *patch.username);
    updateUser(partial);
}

QCoro::Task<> AuthStore::logout()
{
    if (m_signingOut) {
        co_await qCoro(this, &AuthStore::signedOut);
        co_return;
    }
    m_signingOut = true;
    QPointer<AuthStore> self(this);
    // Copied: the steps may be replaced while we wait on one of them.
    const SignOutSteps steps = m_steps;
    if (steps.leaveVoiceChannel)
        co_await steps.leaveVoiceChannel();
    if (!self)
        co_return;
    if (steps.stopHub)
        co_await steps.stopHub();
    if (!self)
        co_return;
    if (steps.clearSession)
        steps.clearSession();
    if (steps.resetPresence)
        steps.resetPresence();
    if (m_stores.messages)
        m_stores.messages->reset();
    if (steps.resetRealtime)
        steps.resetRealtime();
    if (m_stores.servers)
        m_stores.servers->reset();
    if (m_stores.readState)
        m_stores.readState->reset();
    if (steps.resetAllVoice)
        steps.resetAllVoice();
    if (m_stores.friends)
        m_stores.friends->reset();
    if (m_stores.conversations)
        m_stores.conversations->reset();
    if (m_stores.workspace)
        m_stores.workspace->reset();
    install(std::nullopt, false);
    m_signingOut = false;
    emit signedOut();
}

void AuthStore::initFromStorage()
{
    const std::optional<QJsonObject> stored =
        parseObject(m_storage.readUser ? m_storage.readUser() : std::nullopt);
    const bool hasToken = m_storage.hasAccessToken && m_storage.hasAccessToken();
    if (!stored || !hasToken)
        return;
    install(storedUser(*stored), true);
}

void AuthStore::adoptStoredSession(const QJsonObject& user)
{
    if (user.isEmpty())
        return;
    install(storedUser(user), true);
}

} // namespace parlino::state
