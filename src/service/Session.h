#pragma once

#include "service/ReplyTracker.h"
#include "service/SecretStore.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace parlino::service {

// What sign-in, registration, hand-off exchange and refresh answer.
struct SessionRecord
{
    QString accessToken;
    QString refreshToken;
    QJsonObject user;

    // Nothing unless both tokens are non-empty texts.
    static std::optional<SessionRecord> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct TokenOptions
{
    bool forceRefresh = false;
    double minValiditySeconds = 60;
    bool restartRealtime = false;
};

struct FetchRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct FetchResponse
{
    int status = 0;
    QByteArray body;
};

struct FetchOptions
{
    double minValiditySeconds = 60;
    bool retryUnauthorized = true;
    bool restartRealtimeOnRefresh = true;
};

// The signed-in session: its tokens, their renewal (one refresh in flight at a time, shared by
// every caller) and sign-out. The tokens and the user record are kept together as one record in
// the keychain, so a crash can never leave the tokens of one session beside the user of another.
class Session : public QObject
{
    Q_OBJECT
public:
    Session(SecretStore& secrets, QNetworkAccessManager& network, QObject* parent = nullptr);
    ~Session() override;

    // Ends the refresh and fetches in flight as failures (the stored session stays as it is) and
    // starts no new ones: nothing awaits a reply any more once the interface is dropped.
    void close();

    // Wiring to the rest of the client, set once at start.
    std::function<double()> clock;                      // seconds since the epoch
    std::function<QCoro::Task<void>()> restartRealtime; // the hub's restart
    std::function<void()> stopRealtime;                 // the hub's stop
    std::function<void()> reloadInterface;              // rebuild every store and view

    std::optional<QString>
    readStoredToken(const QString& which) const; // "accessToken"/"refreshToken"
    std::optional<QString> accessToken() const;
    std::optional<QString> refreshToken() const;
    std::optional<QJsonObject> storedUser() const;
    // The stored user record as compact JSON text.
    std::optional<QString> storedUserText() const;

    void saveSession(const SessionRecord& record);
    void clearSession();
    QCoro::Task<std::optional<SessionRecord>> refreshSession(bool restartRealtime = false);
    QCoro::Task<std::optional<QString>> getValidAccessToken(TokenOptions options = {});
    QCoro::Task<std::optional<FetchResponse>> authorizedFetch(FetchRequest request,
                                                              FetchOptions options = {});
    // Stops the hub, clears the session and restarts the interface signed out.
    void forceSignOut();

    static constexpr const char* kSecretKey = "session";

signals:
    void sessionSaved(const QJsonObject& user);
    void sessionCleared();
    void refreshSettled();

private:
    struct Flight
    {
        bool done = false;
        std::optional<SessionRecord> result;
    };
    std::optional<SessionRecord> stored() const;
    QCoro::Task<void> runRefresh(std::shared_ptr<Flight> flight, QString refreshToken);
    QCoro::Task<FetchResponse> send(const FetchRequest& request, const QString& token);

    SecretStore& m_secrets;
    // The record as last parsed, with the bytes it came from: every request and many hub events
    // read it, and it changes only at sign-in, refresh and profile edits.
    struct Parsed
    {
        QByteArray bytes;
        SessionRecord record;
        QString userText;
    };
    mutable std::optional<Parsed> m_parsed;
    const Parsed* parsed() const;
    QNetworkAccessManager& m_network;
    std::shared_ptr<Flight> m_flight;
    std::optional<QCoro::Task<void>> m_refreshTask;
    bool m_pendingRestart = false;
    bool m_reloadQueued = false;
    ReplyTracker m_replies;
};

} // namespace parlino::service
