/*
 * Checks a JSON feed for a newer release and installs it into a per-user installation: a root
 * folder holding versions/<version> trees and a `current` symlink. check and install both build a
 * Config from the settings and ask lookUp for a release that is newer than the running one.
 * Concurrent install calls share one Flight. runInstall downloads to a staging file while hashing
 * it, verifies the signature against that digest, unpacks and renames a new tree into place, and
 * switches `current`. restartInto then starts the new program and waits for reportStartedVersion
 * in that program to send its version over a local socket. If no matching report comes, `current`
 * goes back and the new tree is removed.
 */
#include "host/updater/Updater.h"

#include "BuildConfig.h"
#include "host/HostEvents.h"
#include "host/LaunchArguments.h"
#include "host/updater/ArchiveUnpacker.h"
#include "host/updater/MinisignVerifier.h"
#include "host/updater/SemanticVersion.h"

#include <QCoreApplication>
#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUpdater, "parlino.updater")

namespace parlino::host {

using namespace std::chrono_literals;
namespace texts = updater_texts;

// Shared by the coroutine that runs the install and every install() caller waiting on it. done is
// set only after result has been written.
struct Updater::Flight
{
    bool done = false;
    CommandResult result;
};

struct Updater::Release
{
    QString version;
    std::optional<QString> notes;
    std::optional<QString> pubDate;
    QUrl url;
    QByteArray signature; // the .minisig text
};

// A snapshot built on each call. root is the canonical install root.
struct Updater::Config
{
    UpdaterSettings settings;
    MinisignPublicKey key;
    QString root;
    // Filled by the download: the digest the signature is checked against.
    std::array<unsigned char, 64> digest{};
};

namespace {

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is ignored and ~/.local/share is used instead.
    return !value.isEmpty() && QDir::isAbsolutePath(value)
               ? value
               : QDir::homePath() + QStringLiteral("/.local/share");
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    // The host is compared as text, so only these three spellings count as loopback.
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

bool acceptableArchiveUrl(const QUrl& url, bool allowLoopbackHttp)
{
    // A relative or hostless address, such as a file: URL, is refused before the scheme is
    // checked.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return allowLoopbackHttp && url.scheme() == QLatin1String("http") && isLoopback(url);
}

std::optional<QString> optionalText(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The feed's date as text with its UTC offset; a date that does not parse is passed on as it came.
std::optional<QString> dateText(const QJsonValue& value)
{
    const auto text = optionalText(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return text;
    return parsed.toOffsetFromUtc(parsed.offsetFromUtc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ttt"));
}

QString currentLink(const QString& root)
{
    return root + QStringLiteral("/current");
}

// Points `current` at `target` (relative to the root) in one rename.
bool pointCurrentAt(const QString& root, const QString& target)
{
    // The new link is made beside `current` and renamed over it, so on POSIX `current` is never
    // missing during the switch. A leftover .current.new is removed first because symlink fails on
    // an existing path.
    const QString fresh = root + QStringLiteral("/.current.new");
    QFile::remove(fresh);
    if (::symlink(target.toLocal8Bit().constData(), fresh.toLocal8Bit().constData()) != 0)
        return false;
    if (::rename(fresh.toLocal8Bit().constData(), currentLink(root).toLocal8Bit().constData()) !=
        0) {
        // On a failed rename the stray link is removed and `current` is left as it was.
        QFile::remove(fresh);
        return false;
    }
    return true;
}

QString linkTarget(const QString& path)
{
    QByteArray buffer(4096, '\0');
    // readlink adds no terminating NUL, so the returned length cuts the buffer. An error or a zero
    // length yields an empty string, which callers treat as "not a link".
    const ssize_t length =
        ::readlink(path.toLocal8Bit().constData(), buffer.data(), size_t(buffer.size() - 1));
    return length > 0 ? QString::fromLocal8Bit(buffer.left(length)) : QString();
}

// logConfigError matches this exact text, so buildUpdater has to report it unchanged.
const QString kNotManaged = QStringLiteral("not a per-user installation");

// A build tree's or a package manager's program is expected here and is not worth a warning.
void logConfigError(const QString& error)
{
    if (error == kNotManaged)
        qCInfo(lcUpdater).noquote() << "updater configuration invalid: " + error;
    else
        qCWarning(lcUpdater).noquote() << "updater configuration invalid: " + error;
}

} // namespace

UpdaterSettings UpdaterSettings::forBuild()
{
    UpdaterSettings settings;
    settings.endpoint = QUrl(QString::fromLatin1(build::kWebOrigin) +
                             QStringLiteral("/downloads/desktop/latest.json"));
    settings.publicKey = QByteArray(build::kUpdaterPublicKey);
    settings.runningVersion = QString::fromLatin1(build::kVersion);
    settings.installRoot = dataHome() + QStringLiteral("/parlino");
    settings.runningExecutable = QCoreApplication::applicationFilePath();
    // Plain-http loopback feeds and archives are allowed only in development builds.
    settings.allowLoopbackHttp = build::kDevelopment;
    return settings;
}

QJsonObject AppUpdateInfo::toJson() const
{
    // Missing notes or pubDate become JSON null rather than absent keys.
    return {
        {QStringLiteral("version"), version},
        {QStringLiteral("currentVersion"), currentVersion},
        {QStringLiteral("notes"), notes ? QJsonValue(*notes) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pubDate"), pubDate ? QJsonValue(*pubDate) : QJsonValue(QJsonValue::Null)}};
}

Updater::Updater(QNetworkAccessManager& network, HostEvents& events, RestartHooks hooks,
                 std::function<UpdaterSettings()> settings, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_events(events)
    , m_hooks(std::move(hooks))
    , m_settings(std::move(settings))
{}

Updater::~Updater() = default;

void Updater::attachTo(CommandBridge& bridge)
{
    // A QPointer is captured so that a command arriving after the Updater is gone is rejected
    // instead of reaching a deleted object.
    QPointer<Updater> self = this;
    bridge.setAsyncBody(QString::fromLatin1(CommandBridge::kCheckForAppUpdate),
                        [self](CommandArgs) -> QCoro::Task<CommandResult> {
                            if (!self)
                                co_return CommandResult::reject(texts::kCheckFailed);
                            co_return co_await self->check();
                        });
    bridge.setAsyncBody(QString::fromLatin1(CommandBridge::kInstallAppUpdate),
                        [self](CommandArgs) -> QCoro::Task<CommandResult> {
                            if (!self)
                                co_return CommandResult::reject(texts::kInstallFailed);
                            co_return co_await self->install();
                        });
}

std::optional<Updater::Config> Updater::buildUpdater(QString* error) const
{
    Config config;
    // The settings provider is asked on every call, so its answers may change between checks.
    // Without a provider, the build's settings are used.
    config.settings = m_settings ? m_settings() : UpdaterSettings::forBuild();
    const UpdaterSettings& s = config.settings;
    // Only a per-user installation is ours to update; a package manager's or a build tree's
    // program is left alone.
    const QString root = QFileInfo(s.installRoot).canonicalFilePath();
    const QString running = QFileInfo(s.runningExecutable).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(currentLink(root)).isSymLink() ||
        !running.startsWith(root + QStringLiteral("/versions/"))) {
        *error = kNotManaged;
        return std::nullopt;
    }
    QString keyError;
    const auto key = MinisignPublicKey::parse(s.publicKey, &keyError);
    if (!key) {
        *error = QStringLiteral("public key: ") + keyError;
        return std::nullopt;
    }
    config.key = *key;
    // A relative feed address is refused here, before any request is made.
    if (!s.endpoint.isValid() || s.endpoint.isRelative()) {
        *error = QStringLiteral("the feed address is not an absolute address");
        return std::nullopt;
    }
    config.root = root;
    return config;
}

QCoro::Task<std::optional<Updater::Release>> Updater::lookUp(const Config& config, bool* timedOut,
                                                             QString* error)
{
    QNetworkRequest request(config.settings.endpoint);
    // Redirects are followed unless they go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply belongs to the coroutine and is deleted on every return path.
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    const auto started = std::chrono::steady_clock::now();
    const bool finished =
        co_await qCoro(reply.get()).waitForFinished(config.settings.lookupTimeout);
    // On timeout the request is aborted and timedOut is set, so callers can pick the timeout text.
    // The elapsed time goes only into the log text.
    if (!finished) {
        reply->abort();
        *timedOut = true;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        *error = QStringLiteral("deadline has elapsed after %1 ms").arg(elapsed.count());
        co_return std::nullopt;
    }
    // Without an HTTP status, as after a connection failure, toInt gives 0, which also fails the
    // check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // The error's number, not its text: that would carry the address.
        *error = QStringLiteral("the feed answered %1 (network error %2)")
                     .arg(status)
                     .arg(int(reply->error()));
        co_return std::nullopt;
    }
    // Malformed JSON gives an empty object. Its empty version then fails compareVersions and is
    // reported as "not a version".
    const QJsonObject feed = QJsonDocument::fromJson(reply->readAll()).object();
    const QString version = feed.value(QStringLiteral("version")).toString();
    const auto newer = compareVersions(version, config.settings.runningVersion);
    if (!newer) {
        *error = QStringLiteral("the feed's version is not a version");
        co_return std::nullopt;
    }
    // An equal or older feed version returns nothing and leaves error empty. For example, running
    // 1.4.0 against a feed of 1.4.0-rc.1 compares to -1.
    if (*newer <= 0)
        co_return std::nullopt;
    const QJsonObject platform =
        feed.value(QStringLiteral("platforms")).toObject().value(config.settings.target).toObject();
    Release release;
    release.version = version;
    release.notes = optionalText(feed.value(QStringLiteral("notes")));
    release.pubDate = dateText(feed.value(QStringLiteral("pub_date")));
    release.url = QUrl(platform.value(QStringLiteral("url")).toString());
    // The feed carries the .minisig text as base64. It is only decoded here and is verified later,
    // against the downloaded bytes.
    const auto signature = QByteArray::fromBase64Encoding(
        platform.value(QStringLiteral("signature")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (platform.isEmpty() || !signature || signature.decoded.isEmpty()) {
        *error = QStringLiteral("the feed has no signed archive for ") + config.settings.target;
        co_return std::nullopt;
    }
    if (!acceptableArchiveUrl(release.url, config.settings.allowLoopbackHttp)) {
        *error = QStringLiteral("the archive address is not https");
        co_return std::nullopt;
    }
    release.signature = signature.decoded;
    co_return release;
}

QCoro::Task<CommandResult> Updater::check()
{
    QString error;
    const auto config = buildUpdater(&error);
    if (!config) {
        logConfigError(error);
        co_return CommandResult::reject(texts::kConfigInvalid);
    }
    QPointer<Updater> self = this;
    bool timedOut = false;
    // Three outcomes: timedOut set, error non-empty, or neither. Neither with no release means the
    // program is up to date.
    const auto release = co_await lookUp(*config, &timedOut, &error);
    // The Updater may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return CommandResult::reject(texts::kCheckFailed);
    if (timedOut) {
        qCWarning(lcUpdater).noquote() << "updater check timed out: " + error;
        co_return CommandResult::reject(texts::kCheckTimedOut);
    }
    if (!error.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "updater check failed: " + error;
        co_return CommandResult::reject(texts::kCheckFailed);
    }
    // Resolving with no payload tells the caller there is no update.
    if (!release)
        co_return CommandResult::resolve();
    co_return CommandResult::resolve(AppUpdateInfo{
        release->version, config->settings.runningVersion, release->notes, release->pubDate}
                                         .toJson());
}

QCoro::Task<CommandResult> Updater::install()
{
    // A second install while one is running joins that Flight instead of starting another
    // download.
    std::shared_ptr<Flight> flight = m_flight;
    if (!flight) {
        flight = m_flight = std::make_shared<Flight>();
        // Started at once; every caller, this one included, waits for it to settle.
        [](QPointer<Updater> self, std::shared_ptr<Flight> shared) -> QCoro::Task<> {
            CommandResult result = co_await self->runInstall(shared);
            shared->result = result;
            shared->done = true;
            if (self) {
                // The flight is cleared only if it is still the current one, so a newer flight is
                // never dropped.
                if (self->m_flight == shared)
                    self->m_flight.reset();
                emit self->installSettled();
            }
        }(this, flight);
    }
    QPointer<Updater> self = this;
    // installSettled fires for any flight, hence the loop. It also ends if the Updater is
    // destroyed, and then the call is rejected.
    while (!flight->done && self)
        co_await qCoro(this, &Updater::installSettled);
    co_return flight->done ? flight->result : CommandResult::reject(texts::kInstallFailed);
}

void Updater::progress(const QString& kind, const QString& version, std::optional<qint64> total,
                       std::optional<qint64> chunk, std::optional<qint64> downloaded)
{
    m_events.emitEvent(QString::fromLatin1(kUpdaterProgressEvent),
                       HostEvents::updaterProgress(kind, version, total, chunk, downloaded));
}

QCoro::Task<CommandResult> Updater::runInstall(std::shared_ptr<Flight>)
{
    QString error;
    // Not const, because download stores the digest in the config.
    auto config = buildUpdater(&error);
    if (!config) {
        logConfigError(error);
        co_return CommandResult::reject(texts::kConfigInvalid);
    }
    QPointer<Updater> self = this;
    bool timedOut = false;
    const auto release = co_await lookUp(*config, &timedOut, &error);
    if (!self)
        co_return CommandResult::reject(texts::kInstallFailed);
    if (timedOut) {
        qCWarning(lcUpdater).noquote() << "updater install lookup timed out: " + error;
        co_return CommandResult::reject(texts::kLookupTimedOut);
    }
    if (!error.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "updater install lookup failed: " + error;
        co_return CommandResult::reject(texts::kLookupFailed);
    }
    if (!release)
        co_return CommandResult::reject(texts::kNoUpdate);

    // An "error" progress event is sent so listeners see the download end. The caller gets only
    // the generic install-failed text.
    const auto fail = [this, &release](const QString& reason) {
        qCWarning(lcUpdater).noquote() << "updater download/install failed: " + reason;
        progress(QStringLiteral("error"), release->version);
        return CommandResult::reject(texts::kInstallFailed);
    };
    // For example, root R and version 1.5.0 give R/.staging-1.5.0.tar.gz.
    const QString staging =
        config->root + QStringLiteral("/.staging-") + release->version + QStringLiteral(".tar.gz");
    std::optional<QString> failure = co_await download(*config, *release, staging);
    if (!self)
        co_return CommandResult::reject(texts::kInstallFailed);
    if (!failure) {
        // Not one byte is unpacked before the signature holds.
        const MinisignVerdict verdict =
            verifyMinisign(config->key, release->signature, config->digest);
        if (!verdict.ok)
            failure = QStringLiteral("signature: ") + verdict.reason;
    }
    QString previous;
    // previous receives the old `current` target, which is needed for rolling back after a failed
    // restart.
    if (!failure)
        failure = installTree(*config, *release, staging, &previous);
    // The staging archive is removed once unpacking has been tried or skipped, whatever the
    // outcome.
    QFile::remove(staging);
    if (failure)
        co_return fail(*failure);

    // The new version has to start and report back before this process is allowed to quit.
    failure = co_await restartInto(*config, *release);
    if (!self)
        co_return CommandResult::reject(texts::kInstallFailed);
    if (failure) {
        // The old version runs on, as current again.
        pointCurrentAt(config->root, previous);
        QDir(config->root + QStringLiteral("/versions/") + release->version).removeRecursively();
        co_return fail(*failure);
    }
    // This process quits only after the new one has confirmed its version.
    if (m_hooks.quit)
        m_hooks.quit();
    co_return CommandResult::resolve();
}

QCoro::Task<std::optional<QString>> Updater::download(Config& config, const Release& release,
                                                      const QString& stagingPath)
{
    // A leftover file is removed and NewOnly is used, so the download never appends to an old
    // file.
    QFile::remove(stagingPath);
    QFile file(stagingPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        co_return QStringLiteral("the staging file cannot be written");
    QNetworkRequest request(release.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    QPointer<Updater> self = this;
    PrehashDigest digest;
    qint64 received = 0;
    bool started = false;
    std::optional<qint64> total;
    while (true) {
        // Buffered data is drained before isFinished is checked, so the last bytes of a finished
        // reply are not lost.
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A non-200 answer with a body, such as an error page, is neither written nor hashed.
            // The loop exits and the status check below reports it.
            if (status != 200)
                break;
            if (!started) {
                started = true;
                bool ok = false;
                const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
                // A missing or unparsable Content-Length leaves total empty in every progress
                // event.
                total = ok && length >= 0 ? std::optional(length) : std::nullopt;
                progress(QStringLiteral("started"), release.version, total, std::nullopt, 0);
            }
            received += chunk.size();
            // The digest sees exactly the bytes written, so the signature can be checked later
            // without reading the file again.
            digest.add(chunk);
            if (file.write(chunk) != chunk.size()) {
                reply->abort();
                file.remove();
                co_return QStringLiteral("the staging file cannot be written");
            }
            progress(QStringLiteral("progress"), release.version, total, chunk.size(), received);
            continue;
        }
        if (reply->isFinished())
            break;
        // -1ms waits with no time limit. Either new data or the reply finishing wakes the loop.
        co_await qCoro(reply.get()).waitForReadyRead(-1ms);
        if (!self)
            co_return QStringLiteral("the updater went away");
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        file.remove();
        co_return QStringLiteral("the archive download failed (%1, network error %2)")
            .arg(status)
            .arg(int(reply->error()));
    }
    // Flushing before close lets a failed write be caught and the partial file removed.
    if (!file.flush()) {
        file.remove();
        co_return QStringLiteral("the staging file cannot be written");
    }
    file.close();
    // The digest is stored only when the whole download succeeded.
    config.digest = digest.finish();
    progress(QStringLiteral("finished"), release.version);
    co_return std::nullopt;
}

std::optional<QString> Updater::installTree(const Config& config, const Release& release,
                                            const QString& stagingPath, QString* previousTarget)
{
    // The version becomes a folder name, so it must be one visible path component: "1.5.0" passes,
    // while "a/b", "../x" and ".x" are refused.
    if (!safeEntryPath(release.version) || release.version.contains(u'/') ||
        release.version.startsWith(u'.'))
        return QStringLiteral("the version cannot name a folder");
    const QString versions = config.root + QStringLiteral("/versions");
    const QString partial =
        versions + QStringLiteral("/.") + release.version + QStringLiteral(".partial");
    const QString finalTree = versions + u'/' + release.version;
    // A partial tree left by an earlier attempt is cleared, because unpackTarGz needs a
    // destination that does not exist yet.
    QDir(partial).removeRecursively();
    if (auto error = unpackTarGz(stagingPath, partial))
        return QStringLiteral("unpacking: ") + *error;
    const QFileInfo program(partial + QStringLiteral("/bin/parlino"));
    // The program has to be a regular executable file. A symlink named bin/parlino is refused.
    if (!program.isFile() || !program.isExecutable() || program.isSymLink()) {
        QDir(partial).removeRecursively();
        return QStringLiteral("the release has no bin/parlino");
    }
    *previousTarget = linkTarget(currentLink(config.root));
    if (previousTarget->isEmpty()) {
        QDir(partial).removeRecursively();
        return QStringLiteral("current is not a link");
    }
    // A tree of this version left by an earlier attempt that never became current.
    if (QFileInfo(currentLink(config.root)).canonicalFilePath() !=
        QFileInfo(finalTree).canonicalFilePath())
        QDir(finalTree).removeRecursively();
    if (!QDir().rename(partial, finalTree)) {
        QDir(partial).removeRecursively();
        return QStringLiteral("the release tree could not be put in place");
    }
    // The link target is relative to the root, matching what linkTarget later reads back for
    // rollback.
    if (!pointCurrentAt(config.root, QStringLiteral("versions/") + release.version)) {
        QDir(finalTree).removeRecursively();
        return QStringLiteral("current could not be switched");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> Updater::restartInto(const Config& config,
                                                         const Release& release)
{
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // The name combines this process's id with a random 32-bit value in 8 hex digits, for example
    // R/.report-4242-0a1b2c3d. UserAccessOption limits connections to the same user.
    const QString socketPath =
        config.root + QStringLiteral("/.report-%1-%2")
                          .arg(::getpid())
                          .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    QLocalServer::removeServer(socketPath);
    if (!server.listen(socketPath))
        co_return QStringLiteral("the report socket could not be opened");

    // The single-instance hold is released so that the new program can start. It is reclaimed
    // below only on failure.
    if (m_hooks.releaseInstance)
        m_hooks.releaseInstance();
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kUpdateReportVariable), socketPath);
    process->setProcessEnvironment(environment);
    // The program is started through `current`, which now points at the new tree.
    process->setProgram(currentLink(config.root) + QStringLiteral("/bin/parlino"));
    QStringList arguments;
    // The hidden-window state carries over to the new process.
    if (m_hooks.windowHidden && m_hooks.windowHidden())
        arguments << QString::fromLatin1(kHiddenArgument);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // A detached child keeps running after this process quits. Its pid is used to check whether it
    // is still alive.
    const bool launched = process->startDetached(&pid);

    QPointer<Updater> self = this;
    std::optional<QString> failure;
    QString reported;
    if (!launched) {
        failure = QStringLiteral("the new version could not be started");
    } else {
        // The report, an exit of the new process, or silence, whichever comes first.
        const auto deadline = std::chrono::steady_clock::now() + config.settings.reportTimeout;
        QLocalSocket* client = nullptr;
        // Each pass waits at most 200 ms, so the deadline and the child's liveness are checked at
        // least that often.
        while (!failure && reported.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) {
                failure = QStringLiteral("the new version did not report within %1 ms")
                              .arg(config.settings.reportTimeout.count());
                break;
            }
            // Signal 0 only tests that the process exists and sends nothing.
            if (::kill(pid_t(pid), 0) != 0) {
                failure = QStringLiteral("the new version exited before it reported");
                break;
            }
            if (!client) {
                if (server.hasPendingConnections() || server.waitForNewConnection(0))
                    client = server.nextPendingConnection();
                if (!client)
                    co_await qCoro(&server, &QLocalServer::newConnection, std::min(left, 200ms));
            } else if (client->canReadLine()) {
                // The line read is bounded to 64 bytes, so a long report cannot grow the buffer.
                reported = QString::fromUtf8(client->readLine(64)).trimmed();
            } else {
                co_await qCoro(client).waitForReadyRead(std::min(left, 200ms));
                // A client that has disconnected with nothing buffered is dropped, so a later
                // connection can be accepted.
                if (client->state() != QLocalSocket::ConnectedState && !client->canReadLine() &&
                    client->bytesAvailable() == 0)
                    client = nullptr;
            }
            if (!self)
                co_return QStringLiteral("the updater went away");
        }
        // The report must equal the expected version exactly. At most 32 characters of it go into
        // the log.
        if (!failure && reported != release.version)
            failure = QStringLiteral("the new version reported %1").arg(reported.left(32));
        // A new process that is still running is sent SIGTERM, so the old one can carry on as
        // current.
        if (failure && ::kill(pid_t(pid), 0) == 0)
            ::kill(pid_t(pid), SIGTERM);
    }
    server.close();
    QLocalServer::removeServer(socketPath);
    // The instance is reclaimed only on failure. On success this process is about to quit.
    if (failure && m_hooks.reclaimInstance)
        m_hooks.reclaimInstance();
    co_return failure;
}

void reportStartedVersion()
{
    // The variable is set only by restartInto in the updating process. Without it, this start has
    // nothing to report.
    const QString socketPath = qEnvironmentVariable(kUpdateReportVariable);
    if (socketPath.isEmpty())
        return;
    // Once: the programs this one starts have nothing to report.
    qunsetenv(kUpdateReportVariable);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return;
    // One line holding the version. restartInto reads that line and compares it with the release
    // it installed.
    socket.write(QByteArray(build::kVersion) + '\n');
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
}

} // namespace parlino::host
