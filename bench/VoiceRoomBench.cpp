// Ten of our clients in one voice channel, each with a tone for a microphone and playout into
// nothing, all in this process against the local service on loopback. Once everyone hears
// everyone, CPU and memory are read over a steady window: this process's CPU time per second
// divided by ten is a client's share of a core (the shared media stack's threads are split evenly
// across the clients, as they are shared); its PSS above what it held before the first client
// was built, divided by ten, is a client's memory. The media server runs in the local service's
// process, so its CPU and PSS are read there, apart.
#include "voice/VoiceBenchClients.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace parlino;
using namespace parlino::bench;
using parlino::test::LocalServiceProcess;

namespace {

constexpr int kClients = 10;
constexpr int kTimeoutMs = 60000;
constexpr int kWindowMs = 10000;

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/<pid>/stat.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may hold spaces: fields count from after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

// Proportional set size in MiB, from /proc/<pid>/smaps_rollup.
double pssMiB(const QString& pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Five demo users and five registered now, all made members of the Lounge's server.
QList<QPair<QString, QString>> members(LocalServiceProcess& service, const QString& serverId)
{
    QList<QPair<QString, QString>> out;
    const QString password = service.demoPassword();
    for (const char* name : {"demo", "ada", "linus", "grace", "margaret"})
        out.append({QString::fromLatin1(name), password});
    const QString owner =
        service
            .service("POST", "/api/auth/login",
                     QJsonObject{{"identifier", service.demoIdentifier()}, {"password", password}})
            .json.toObject()
            .value("accessToken")
            .toString();
    const QString code = service
                             .service("POST", "/api/servers/" + serverId + "/invites",
                                      QJsonObject{{"isUnlimited", true}}, owner)
                             .json.toObject()
                             .value("code")
                             .toString();
    QJsonArray accepted;
    for (const QJsonValue& document : service.service("GET", "/api/legal/catalog")
                                          .json.toObject()
                                          .value("documents")
                                          .toArray()) {
        accepted.append(QJsonObject{{"slug", document.toObject().value("slug")},
                                    {"version", document.toObject().value("version")}});
    }
    for (int i = out.size(); i < kClients; ++i) {
        const QString name = QStringLiteral("voicebench_%1").arg(i);
        service.service("POST", "/api/auth/register",
                        QJsonObject{{"username", name},
                                    {"email", name + "@example.com"},
                                    {"password", password},
                                    {"acceptedLegalDocuments", accepted}});
        out.append({name, password});
    }
    // Everyone through the invite; those already in are told so and stay.
    for (const auto& [identifier, secret] : out) {
        const QString token =
            service
                .service("POST", "/api/auth/login",
                         QJsonObject{{"identifier", identifier}, {"password", secret}})
                .json.toObject()
                .value("accessToken")
                .toString();
        service.service("POST", "/api/invites/" + code + "/join", QJsonObject{}, token);
    }
    return out;
}

} // namespace

static void BM_TenInOneRoom(benchmark::State& state)
{
    LocalServiceProcess service(mediaOverTls());
    QString error;
    if (!service.isRunning() || service.tlsPort() == 0) {
        state.SkipWithError("the local service did not start");
        return;
    }
    if (!trustServiceCertificate(service.tlsPort(), &error)) {
        state.SkipWithError(qPrintable("the service's certificate could not be read: " + error));
        return;
    }
    service::Endpoints::overrideOrigins(service.origin(), service.origin());
    QString lounge;
    QString serverId;
    if (!voiceChannelNamed(service, QStringLiteral("Lounge"), &lounge, &serverId)) {
        state.SkipWithError("the demo seed has no Lounge");
        return;
    }
    const auto accounts = members(service, serverId);
    const double basePss = pssMiB(QStringLiteral("self"));

    std::vector<std::unique_ptr<VoiceBenchClient>> clients;
    for (const auto& [identifier, password] : accounts) {
        clients.push_back(std::make_unique<VoiceBenchClient>());
        if (!clients.back()->signIn(identifier, password, serverId)) {
            state.SkipWithError(qPrintable("the sign-in failed for " + identifier));
            return;
        }
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!clients[i]->join(lounge)) {
            QString toast;
            for (const auto& t : clients[i]->app->state().toasts.toasts())
                toast = t.message;
            state.SkipWithError(qPrintable(
                QStringLiteral("%1 did not join: %2").arg(accounts.at(int(i)).first, toast)));
            return;
        }
    }
    const auto everyoneHearsEveryone = [&] {
        for (const auto& listener : clients) {
            if (listener->participantCount() != kClients)
                return false;
            for (const auto& talker : clients) {
                if (talker != listener && !listener->hearsSpeaking(talker->userId()))
                    return false;
            }
        }
        return true;
    };
    if (!pumpVoiceUntil(everyoneHearsEveryone, kTimeoutMs)) {
        state.SkipWithError("not everyone heard everyone");
        return;
    }
    pumpVoiceUntil([] { return false; }, 2000);

    const qint64 servicePid = service.processId();
    double clientPercent = 0;
    double servicePercent = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        const double selfStart = selfCpuSeconds();
        const double serviceStart = processCpuSeconds(servicePid);
        wall.start();
        pumpVoiceUntil([] { return false; }, kWindowMs);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        clientPercent = 100.0 * (selfCpuSeconds() - selfStart) / seconds / kClients;
        servicePercent = 100.0 * (processCpuSeconds(servicePid) - serviceStart) / seconds;
        state.SetIterationTime(seconds);
    }
    const bool stillHearing = everyoneHearsEveryone();
    const double processPss = pssMiB(QStringLiteral("self"));
    const double clientPss = (processPss - basePss) / kClients;
    const double servicePss = pssMiB(QString::number(servicePid));
    state.counters["client_core_percent"] = clientPercent;
    state.counters["client_pss_mib"] = clientPss;
    state.counters["process_pss_mib"] = processPss;
    state.counters["media_server_core_percent"] = servicePercent;
    state.counters["media_server_pss_mib"] = servicePss;
    state.SetLabel(stillHearing ? "everyone heard everyone" : "someone stopped hearing");
    std::printf("[bench] %d clients in one voice channel: %.2f %% of one core and %.1f MiB PSS "
                "per client (the process's CPU and its PSS above %.1f MiB before the first "
                "client, divided by %d; %.1f MiB in all); the local service with the media "
                "server: %.2f %% of one core, %.1f MiB PSS\n",
                kClients, clientPercent, clientPss, basePss, kClients, processPss, servicePercent,
                servicePss);

    for (auto& client : clients)
        client->leave();
    for (auto& client : clients)
        client->signOut();
}
BENCHMARK(BM_TenInOneRoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
