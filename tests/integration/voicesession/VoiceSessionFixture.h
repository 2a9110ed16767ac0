/*
 * Sets up the voice integration tests: each case starts its own local service process, points the
 * client's endpoints at it and looks up the Lounge and Gaming voice channels and their server. Two
 * VoiceClient instances, demo and ada, each own their storage, settings and secret store and build
 * an AppContext over them on first sign-in; signIn then starts the workspace and waits for the
 * realtime connection. Helpers drive the client's voice calls to completion through QCoro::waitFor
 * so cases run step by step, and read or steer the service through its control and API routes.
 * TearDown signs both clients out before the service is stopped.
 */
#pragma once

// Two of our clients (the demo user and Ada) each with its own interface, settings and storage,
// signed in against the real local service; voice rooms through the media module.

#include "context/AppContext.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"
#include "voice/api/MediaStackLoader.h"
#include "voice/api/VoiceRoom.h"

#include <LocalServiceProcess.h>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <TestUtil.h>
#include <gtest/gtest.h>
#include <memory>

namespace parlino::test {

// One simulated device. Field order matters: dir is built before local, which takes a path inside
// it, and settings takes local by reference, so reordering would use them before they exist.
struct VoiceClient
{
    QTemporaryDir dir;
    state::LocalStorage local{dir.filePath(QStringLiteral("local.json"))};
    state::SettingsStore settings{local};
    // Holds the voice resume record; the pending-leave queue lives in local instead.
    state::SessionStorage session;
    service::MemorySecretStore secrets;
    // Reset to simulate a restart; the accessors below dereference it, so they need a built
    // interface.
    std::unique_ptr<context::AppContext> app;

    // A new interface over the same settings, storage and keychain (a restart builds one so).
    void build()
    {
        // RNNoise takes a steady tone for noise and removes it; the tone stands in for a voice.
        settings.setNoiseSuppressionEnabled(false);
        // A tone microphone gives the other side's speaking detector something to hear.
        context::Desktop desktop;
        desktop.voiceAudio = {.toneMicrophone = true, .nullPlayout = true};
        // Loads the media module from the path the PARLINO_VOICE_MODULE macro names; error
        // receives the loader's message.
        desktop.loadMediaStack = [](QString* error) {
            return voice::MediaStackLoader::load(QStringLiteral(PARLINO_VOICE_MODULE), error);
        };
        // The interface reads settings and both storages through these pointers; being fields
        // declared before app, they are destroyed after it.
        desktop.voiceSettings = &settings;
        desktop.voiceLocalStorage = &local;
        desktop.voiceSessionStorage = &session;
        app = std::make_unique<context::AppContext>(secrets, std::move(desktop));
    }
    state::AppState& state() { return app->state(); }
    state::VoiceStore& voice() { return app->state().voice; }
    actions::VoiceService& service() { return app->voice(); }
    QString userId() const
    {
        const auto& user = app->state().auth.user();
        // Empty when signed out, so cases that need the id after a logout read it beforehand.
        return user ? user->id : QString();
    }
    // Null when the id is not among the local voice participants.
    const state::VoiceMember* participant(const QString& id) const
    {
        return app->state().voice.participants().find(id);
    }
    QStringList participantIds() const
    {
        QStringList ids;
        for (const auto& m : app->state().voice.participants().members())
            ids << m.userId;
        // Sorted so it compares equal to a sorted list regardless of arrival order.
        ids.sort();
        return ids;
    }
    QStringList toasts() const
    {
        QStringList texts;
        for (const auto& toast : app->state().toasts.toasts())
            texts << toast.message;
        return texts;
    }
    QList<actions::session::PendingLeave> pendingLeaves() const
    {
        // Decoded from local storage on every call, so it shows retries and drops as soon as they
        // are written.
        return actions::session::readPendingLeaves(
            local.getItem(state::storage_keys::kVoicePendingLeaves).value_or(QString()));
    }
};

class VoiceSessionFixture : public ::testing::Test
{
protected:
    // A new process per case keeps recorded requests, injections and voice rooms from leaking
    // between cases.
    void SetUp() override
    {
        // A fresh demo world for every case.
        m_service = std::make_unique<LocalServiceProcess>();
        // Plain pointer into m_service, used by the helpers and by cases.
        s_service = m_service.get();
        ASSERT_TRUE(s_service->isRunning()) << s_service->startupLog().toStdString();
        // Both origins are set to the one local service origin.
        service::Endpoints::overrideOrigins(s_service->origin(), s_service->origin());
        // channelId also records serverId, so after these lookups it holds Gaming's server.
        lounge = channelId(QStringLiteral("Lounge"));
        gaming = channelId(QStringLiteral("Gaming"));
        ASSERT_FALSE(lounge.isEmpty());
        ASSERT_FALSE(gaming.isEmpty());
    }
    // Logs out each authenticated client before destroying it, then stops the service; clients
    // never built are skipped.
    void TearDown() override
    {
        for (VoiceClient* client : {&demo, &ada}) {
            if (client->app && client->app->authenticated())
                QCoro::waitFor(client->state().auth.logout());
            client->app.reset();
        }
        m_service.reset();
        s_service = nullptr;
    }

    // Builds the client on first use only, so a later sign-in after logout keeps the same
    // interface and storage.
    void signIn(VoiceClient& client, const QString& identifier)
    {
        if (!client.app)
            client.build();
        bool ok = false;
        QCoro::waitFor(
            [](context::AppContext* app, QString id, QString password, bool& out) -> QCoro::Task<> {
                out = (co_await app->actions().auth().signIn(id, password)).ok();
            }(client.app.get(), identifier, s_service->demoPassword(), ok));
        // A failed ASSERT returns only from this helper; callers keep running unless they check
        // for fatal failures.
        ASSERT_TRUE(ok) << identifier.toStdString();
        startWorkspace(client);
    }
    void startWorkspace(VoiceClient& client)
    {
        // Waits up to 15 s for the realtime status string to read "connected".
        QCoro::waitFor(client.app->actions().workspace().startupLoad());
        ASSERT_TRUE(
            waitUntil([&] { return client.state().realtime.status() == "connected"; }, 15000));
    }
    // The channel's server shown first, as picking a channel in the sidebar does.
    void openServer(VoiceClient& client)
    {
        QCoro::waitFor([](actions::ServerActions& servers, QString id) -> QCoro::Task<> {
            co_await servers.selectServer(id);
        }(client.app->actions().servers(), serverId));
    }
    bool join(VoiceClient& client, const QString& channelId)
    {
        bool joined = false;
        QCoro::waitFor([](actions::VoiceService& voice, QString id, bool& out) -> QCoro::Task<> {
            // Result is false unless the task yields true.
            out = co_await voice.joinChannel(id);
        }(client.service(), channelId, joined));
        return joined;
    }
    void leave(VoiceClient& client) { QCoro::waitFor(client.service().leaveActiveVoiceSession()); }

    // Scans the service's control state for a voice channel with this name; the first match wins
    // and also sets serverId. Returns empty when none matches, which SetUp asserts against.
    QString channelId(const QString& name)
    {
        const QJsonObject channels = s_service->control("GET", "/control/state")
                                         .json.toObject()
                                         .value("channels")
                                         .toObject();
        for (auto it = channels.begin(); it != channels.end(); ++it) {
            const QJsonObject channel = it.value().toObject();
            if (channel.value("name").toString() == name &&
                channel.value("type").toString() == "voice") {
                serverId = channel.value("serverId").toString();
                return it.key();
            }
        }
        return {};
    }
    // Logs in over the API with the demo password for any identifier, and returns empty when the
    // answer has no accessToken.
    QString tokenOf(const QString& identifier)
    {
        return s_service
            ->service(
                "POST", "/api/auth/login",
                QJsonObject{{"identifier", identifier}, {"password", s_service->demoPassword()}})
            .json.toObject()
            .value("accessToken")
            .toString();
    }
    // Who the service lists in a voice channel, as a third member reads it.
    QStringList serviceRoster(const QString& channelId, const QString& asUser = "grace")
    {
        // The voice-state answer is an array of entries, each with a channelId and participants;
        // only entries for the asked channel are read.
        const auto answer = s_service->service("GET", "/api/servers/" + serverId + "/voice-state",
                                               QJsonValue::Undefined, tokenOf(asUser));
        QStringList ids;
        for (const QJsonValue& entry : answer.json.toArray()) {
            if (entry.toObject().value("channelId").toString() != channelId)
                continue;
            for (const QJsonValue& p : entry.toObject().value("participants").toArray())
                ids << p.toObject().value("userId").toString();
        }
        ids.sort();
        return ids;
    }
    int mediaParticipants(const QString& room)
    {
        // Reads the participant count of a media room named like "channel:" plus a channel id; a
        // missing field reads as 0.
        return s_service->control("GET", "/control/rtc/rooms/" + room)
            .json.toObject()
            .value("participants")
            .toInt();
    }
    int countRecorded(const QByteArray& method, const QString& apiPath)
    {
        // Counts recorded requests with this method whose path equals "/api" plus apiPath;
        // clearRecorded empties the log.
        int count = 0;
        for (const QJsonValue& entry :
             s_service->control("GET", "/control/requests").json.toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == QLatin1String(method) &&
                request.value("path").toString() == "/api" + apiPath)
                ++count;
        }
        return count;
    }
    void clearRecorded() { s_service->control("DELETE", "/control/requests"); }
    void inject(const QJsonObject& injection)
    {
        // An injection names a path plus fields such as status, body, delayMs and times; the
        // control answer must be below 300.
        const auto answer = s_service->control("POST", "/control/inject", injection);
        ASSERT_LT(answer.status, 300);
    }

    std::unique_ptr<LocalServiceProcess> m_service;
    LocalServiceProcess* s_service = nullptr;
    QString lounge;
    QString gaming;
    QString serverId;
    // Every derived SetUp signs demo in; ada is signed in only by the session tests.
    VoiceClient demo;
    VoiceClient ada;
};

} // namespace parlino::test
