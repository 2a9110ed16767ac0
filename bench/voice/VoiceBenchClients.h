#pragma once

// Our clients in one process against the local service, each with its own interface, settings
// and storage, sharing the media stack loaded from the module: a tone for a microphone and
// playout into nothing. The service hands out its media server at wss with a certificate it made
// at start; this process alone trusts it, so the client keeps its wss-only rule.

#include "LocalServiceProcess.h"
#include "context/AppContext.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/SessionStorage.h"
#include "voice/api/MediaStackLoader.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

namespace parlino::bench {

inline bool pumpVoiceUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

inline test::LocalServiceProcess::Options mediaOverTls()
{
    test::LocalServiceProcess::Options options;
    options.tls = true;
    options.mediaTls = true;
    return options;
}

// Adds the certificate the service presents on its https port to this process's trusted CAs.
inline bool trustServiceCertificate(quint16 tlsPort, QString* error)
{
    QSslSocket probe;
    // Only to read the certificate; nothing is sent over this connection.
    probe.setPeerVerifyMode(QSslSocket::QueryPeer);
    probe.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tlsPort);
    if (!probe.waitForEncrypted(10000)) {
        *error = probe.errorString();
        return false;
    }
    const QSslCertificate certificate = probe.peerCertificate();
    probe.disconnectFromHost();
    if (certificate.isNull()) {
        *error = QStringLiteral("no certificate");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

struct VoiceBenchClient
{
    QTemporaryDir dir;
    state::LocalStorage local{dir.filePath(QStringLiteral("local.json"))};
    state::SettingsStore settings{local};
    state::SessionStorage session;
    service::MemorySecretStore secrets;
    std::unique_ptr<context::AppContext> app;

    VoiceBenchClient()
    {
        // RNNoise takes a steady tone for noise and removes it; the tone stands in for a voice.
        settings.setNoiseSuppressionEnabled(false);
        context::Desktop desktop;
        desktop.voiceAudio = {.toneMicrophone = true, .nullPlayout = true};
        desktop.loadMediaStack = [](QString* error) {
            return voice::MediaStackLoader::load(QStringLiteral(PARLINO_VOICE_MODULE), error);
        };
        desktop.voiceSettings = &settings;
        desktop.voiceLocalStorage = &local;
        desktop.voiceSessionStorage = &session;
        app = std::make_unique<context::AppContext>(secrets, std::move(desktop));
    }

    QString userId() const
    {
        const auto& user = app->state().auth.user();
        return user ? user->id : QString();
    }
    bool hearsSpeaking(const QString& userId) const
    {
        const auto* member = app->state().voice.participants().find(userId);
        return member && member->isSpeaking;
    }
    int participantCount() const { return int(app->state().voice.participants().members().size()); }

    // Signed in with the workspace loaded and the realtime connection up, the server shown.
    bool signIn(const QString& identifier, const QString& password, const QString& serverId)
    {
        bool ok = false;
        QCoro::waitFor(
            [](context::AppContext* a, QString id, QString pw, bool& out) -> QCoro::Task<> {
                out = (co_await a->actions().auth().signIn(id, pw)).ok();
            }(app.get(), identifier, password, ok));
        if (!ok)
            return false;
        QCoro::waitFor(app->actions().workspace().startupLoad());
        if (!pumpVoiceUntil([&] { return app->state().realtime.status() == "connected"; }, 15000))
            return false;
        QCoro::waitFor([](actions::ServerActions& servers, QString id) -> QCoro::Task<> {
            co_await servers.selectServer(id);
        }(app->actions().servers(), serverId));
        return true;
    }
    bool join(const QString& channelId)
    {
        bool joined = false;
        QCoro::waitFor([](actions::VoiceService& voice, QString id, bool& out) -> QCoro::Task<> {
            out = co_await voice.joinChannel(id);
        }(app->voice(), channelId, joined));
        return joined;
    }
    void leave() { QCoro::waitFor(app->voice().leaveActiveVoiceSession(false)); }
    void signOut()
    {
        if (app->authenticated())
            QCoro::waitFor(app->state().auth.logout());
    }
};

// The voice channel's id and its server's id in the demo seed.
inline bool voiceChannelNamed(test::LocalServiceProcess& service, const QString& name,
                              QString* channelId, QString* serverId)
{
    const QJsonObject channels =
        service.control("GET", "/control/state").json.toObject().value("channels").toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const QJsonObject channel = it.value().toObject();
        if (channel.value("name").toString() == name &&
            channel.value("type").toString() == "voice") {
            *channelId = it.key();
            *serverId = channel.value("serverId").toString();
            return true;
        }
    }
    return false;
}

} // namespace parlino::bench
