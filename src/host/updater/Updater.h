#pragma once

// Signed self-updates of a per-user installation under $XDG_DATA_HOME/parlino: `versions/<v>/`
// trees and a `current` link that the launcher and the desktop entries start. An update is looked
// up in the release feed (bounded in time), streamed to a staging file, verified against the
// build's minisign key before one byte is unpacked, unpacked beside the running version, and made
// current by one rename. The new version then has to report in; until it does, the running one
// can put everything back.

#include "host/CommandBridge.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace parlino::host {

class HostEvents;

namespace updater_texts {
inline const QString kConfigInvalid = QStringLiteral("Updater yapılandırması okunamadı.");
inline const QString kCheckTimedOut = QStringLiteral("Güncelleme kontrolü zaman aşımına uğradı.");
inline const QString kCheckFailed = QStringLiteral("Güncelleme kontrolü yapılamadı.");
inline const QString kLookupTimedOut =
    QStringLiteral("Güncelleme bilgisi alınırken zaman aşımı oluştu.");
inline const QString kLookupFailed = QStringLiteral("Güncelleme bilgisi alınamadı.");
inline const QString kNoUpdate = QStringLiteral("Şu anda yeni bir güncelleme bulunamadı.");
inline const QString kInstallFailed = QStringLiteral("Güncelleme indirilemedi veya kurulamadı.");
} // namespace updater_texts

inline constexpr const char kUpdateTarget[] = "linux-x86_64";
// The socket a freshly installed version reports its version on, handed over in the environment.
inline constexpr const char kUpdateReportVariable[] = "PARLINO_UPDATE_REPORT";

struct UpdaterSettings
{
    QUrl endpoint;
    QByteArray publicKey;
    QString runningVersion;
    QString target = QString::fromLatin1(kUpdateTarget);
    // The installation: its root folder and the program running now.
    QString installRoot;
    QString runningExecutable;
    // Archive addresses must be https; development builds also take loopback http.
    bool allowLoopbackHttp = false;
    std::chrono::milliseconds lookupTimeout{12000};
    std::chrono::milliseconds reportTimeout{30000};

    static UpdaterSettings forBuild();
};

struct AppUpdateInfo
{
    QString version;
    QString currentVersion;
    std::optional<QString> notes;
    std::optional<QString> pubDate;

    QJsonObject toJson() const;
};

// What happens around the restart, supplied by the process.
struct RestartHooks
{
    // Lets the new process become the single instance; `reclaim` takes it back after a failure.
    std::function<void()> releaseInstance;
    std::function<void()> reclaimInstance;
    // Whether the window is hidden now: the new version then starts hidden too.
    std::function<bool()> windowHidden;
    // Ends this process once the new version has reported in.
    std::function<void()> quit;
};

class Updater : public QObject
{
    Q_OBJECT
public:
    Updater(QNetworkAccessManager& network, HostEvents& events, RestartHooks hooks,
            std::function<UpdaterSettings()> settings, QObject* parent = nullptr);
    ~Updater() override;

    // The two commands.
    QCoro::Task<CommandResult> check();
    // A second call while one runs waits for the same installation.
    QCoro::Task<CommandResult> install();

    void attachTo(CommandBridge& bridge);

signals:
    void installSettled();

private:
    struct Flight;
    struct Release;
    struct Config;
    std::optional<Config> buildUpdater(QString* error) const;
    QCoro::Task<CommandResult> runInstall(std::shared_ptr<Flight> flight);
    QCoro::Task<std::optional<Release>> lookUp(const Config& config, bool* timedOut,
                                               QString* error);
    QCoro::Task<std::optional<QString>> download(Config& config, const Release& release,
                                                 const QString& stagingPath);
    std::optional<QString> installTree(const Config& config, const Release& release,
                                       const QString& stagingPath, QString* previousTarget);
    QCoro::Task<std::optional<QString>> restartInto(const Config& config, const Release& release);
    void progress(const QString& kind, const QString& version, std::optional<qint64> total = {},
                  std::optional<qint64> chunk = {}, std::optional<qint64> downloaded = {});

    QNetworkAccessManager& m_network;
    HostEvents& m_events;
    RestartHooks m_hooks;
    std::function<UpdaterSettings()> m_settings;
    std::shared_ptr<Flight> m_flight;
};

// In the new process, once its root view is up: reports the running version to the process that
// installed it, when one is waiting.
void reportStartedVersion();

} // namespace parlino::host
