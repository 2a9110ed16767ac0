// Start-up and memory against the floor, a bare Qt Quick window. Every round starts the floor and
// the client one after the other on a private X server, each with a fresh home, and watches them
// from outside: the window's map on the X server, the CPU every thread used until then, and the
// proportional and unique memory once the program has settled. Medians and ratios are printed.
//
//   bench_startup [--rounds N] [--mappings] [--opengl]
//
// Both programs pick their renderer as the client does (software without a graphics processor);
// --opengl makes both use OpenGL, whatever draws it.
// --mappings adds, per case, the mappings whose PSS differs most from the floor's (last round).
#include "LocalServiceProcess.h"
#include "host/RendererChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

constexpr int kTimeoutMs = 30000;
// How long each program idles before its memory is read.
constexpr int kSignInSettleMs = 5000;
constexpr int kWorkspaceIdleMs = 10000;

// The media stack's libraries; none may be mapped before the first voice action.
const QRegularExpression kMediaStack(QStringLiteral("libtg_owt|libQt6Multimedia|libparlino-voice"));

struct Sample
{
    double mapMs = 0;
    double cpuToMapMs = 0;
    double loadedMs = 0;       // the workspace case: until the first channel is on stage
    double idleCpuPercent = 0; // of one core, from the map (or the load) to the sample
    double pssMiB = 0;
    double ussMiB = 0;
    double anonMiB = 0;
    double fileMiB = 0;
    int libraries = 0;
    bool mediaMapped = false;
    QStringList threads;
    QHash<QString, double> pssByMappingMiB; // file path, or [heap], [anon], [stack]
};

// A private X server of the window size users start with; windows are watched as they map.
class XServer
{
public:
    ~XServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

    bool start()
    {
        for (int display = 87; display < 120; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
                continue;
            m_process.setProgram(QStringLiteral("Xvfb"));
            m_process.setArguments({QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start();
            if (!m_process.waitForStarted(5000))
                return false;
            m_name = QStringLiteral(":%1").arg(display);
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && m_process.state() == QProcess::Running) {
                m_connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
                if (!xcb_connection_has_error(m_connection))
                    return watchRoot();
                xcb_disconnect(m_connection);
                m_connection = nullptr;
                QThread::msleep(20);
            }
            m_process.kill();
            m_process.waitForFinished();
        }
        return false;
    }

    QString display() const { return m_name; }

    // Waits for a top-level window to map; its time on `clock`, or nothing when `process` ends
    // or the time runs out first.
    std::optional<qint64> waitForMap(const QElapsedTimer& clock, const QProcess& process)
    {
        while (clock.elapsed() < kTimeoutMs && process.state() != QProcess::NotRunning) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool mapped =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return clock.nsecsElapsed();
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, 2);
        }
        return std::nullopt;
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

private:
    bool watchRoot()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        return true;
    }

    QProcess m_process;
    QString m_name;
    xcb_connection_t* m_connection = nullptr;
};

// CPU time of every thread of `pid`, in milliseconds.
double cpuMs(qint64 pid)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

void readMemory(qint64 pid, Sample& sample)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return;
    double privateKb = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const double mib = fields[1].toDouble() / 1024.0;
        if (fields[0] == "Pss:")
            sample.pssMiB = mib;
        else if (fields[0] == "Pss_Anon:")
            sample.anonMiB = mib;
        else if (fields[0] == "Pss_File:")
            sample.fileMiB = mib;
        else if (fields[0] == "Private_Clean:" || fields[0] == "Private_Dirty:")
            privateKb += fields[1].toDouble();
    }
    sample.ussMiB = privateKb / 1024.0;
}

// Anonymous mappings are summed under one name; glibc's thread arenas and large blocks are
// [anon] too, so [heap] plus [anon] is what compares between programs.
void readPssByMapping(qint64 pid, Sample& sample)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
    QString name;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (header.match(line).hasMatch()) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            name =
                fields.size() > 5 ? fields.mid(5).join(QLatin1Char(' ')) : QStringLiteral("[anon]");
        } else if (line.startsWith(QLatin1String("Pss:"))) {
            sample.pssByMappingMiB[name] +=
                line.simplified().split(QLatin1Char(' ')).value(1).toDouble() / 1024.0;
        }
    }
}

void readMappings(qint64 pid, Sample& sample)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        const QByteArray path = line.mid(slash);
        libraries.insert(path);
        if (kMediaStack.match(QString::fromUtf8(path)).hasMatch())
            sample.mediaMapped = true;
    }
    sample.libraries = static_cast<int>(libraries.size());
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            sample.threads << QString::fromUtf8(comm.readAll().trimmed());
    }
    sample.threads.sort();
}

bool forceOpenGl = false;

QProcessEnvironment freshHome(const QString& home, const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
          "XDG_CACHE_HOME", "XDG_STATE_HOME", "PARLINO_DATA_DIR", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (forceOpenGl)
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("DISPLAY"), display);
    QDir(home).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

struct Run
{
    QString program;
    QByteArray input;           // written to stdin, then closed
    bool waitForLoaded = false; // the program says "loaded" once its workspace is on stage
    QList<int> samplesAtMs;     // after the map (or the load), when memory is read
};

std::optional<QList<Sample>> watch(XServer& x, const Run& run, QProcess& process);

// Starts one program on `x`, watches it, and ends it. One sample per entry of samplesAtMs. On a
// failure the program's last words go to stderr.
std::optional<QList<Sample>> measure(XServer& x, const Run& run)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(freshHome(home.path(), x.display()));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const QString log = home.filePath(QStringLiteral("stderr.log"));
    process.setStandardErrorFile(log);
    auto samples = watch(x, run, process);
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    if (!samples) {
        QFile said(log);
        if (said.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s: %s\n", qPrintable(run.program),
                         said.readAll().right(4000).constData());
    }
    return samples;
}

std::optional<QList<Sample>> watch(XServer& x, const Run& run, QProcess& process)
{
    x.drain();
    QElapsedTimer clock;
    clock.start();
    process.start(run.program, {});
    if (!process.waitForStarted(kTimeoutMs))
        return std::nullopt;
    if (!run.input.isEmpty()) {
        process.write(run.input);
        // No event loop runs here to send it later.
        process.waitForBytesWritten(kTimeoutMs);
    }
    process.closeWriteChannel();

    const auto mappedNs = x.waitForMap(clock, process);
    const qint64 pid = process.processId();
    if (!mappedNs)
        return std::nullopt;
    Sample first;
    first.cpuToMapMs = cpuMs(pid);
    first.mapMs = static_cast<double>(*mappedNs) / 1e6;

    qint64 idleFrom = clock.elapsed();
    if (run.waitForLoaded) {
        QByteArray said;
        while (!said.contains("loaded\n")) {
            if (clock.elapsed() > kTimeoutMs || !process.waitForReadyRead(kTimeoutMs))
                return std::nullopt;
            said += process.readAllStandardOutput();
        }
        idleFrom = clock.elapsed();
        first.loadedMs = static_cast<double>(idleFrom);
    }
    const double cpuAtIdle = cpuMs(pid);
    QList<Sample> samples;
    for (const int at : run.samplesAtMs) {
        const qint64 wait = idleFrom + at - clock.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        if (process.state() != QProcess::Running)
            return std::nullopt;
        Sample sample = first;
        sample.idleCpuPercent =
            100.0 * (cpuMs(pid) - cpuAtIdle) / static_cast<double>(clock.elapsed() - idleFrom);
        readMemory(pid, sample);
        readMappings(pid, sample);
        readPssByMapping(pid, sample);
        samples << sample;
    }
    return samples;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Field> double medianOf(const QList<Sample>& samples, Field field)
{
    QList<double> values;
    for (const Sample& sample : samples)
        values << sample.*field;
    return median(values);
}

void printRow(const char* what, double floor, double client, double goal = 0)
{
    const double ratio = floor > 0 ? client / floor : 0;
    std::printf("  %-34s %9.1f %9.1f %7.2fx", what, floor, client, ratio);
    if (goal > 0)
        std::printf("   goal <= %.2fx %s", goal, ratio <= goal ? "met" : "NOT MET");
    std::printf("\n");
}

void printMemory(const char* what, const QList<Sample>& floor, const QList<Sample>& client,
                 double goal)
{
    std::printf("%s\n", what);
    printRow("PSS (MiB)", medianOf(floor, &Sample::pssMiB), medianOf(client, &Sample::pssMiB),
             goal);
    printRow("USS (MiB)", medianOf(floor, &Sample::ussMiB), medianOf(client, &Sample::ussMiB));
    printRow("  anonymous PSS (MiB)", medianOf(floor, &Sample::anonMiB),
             medianOf(client, &Sample::anonMiB));
    printRow("  file-backed PSS (MiB)", medianOf(floor, &Sample::fileMiB),
             medianOf(client, &Sample::fileMiB));
    printRow("CPU while idle (% of a core)", medianOf(floor, &Sample::idleCpuPercent),
             medianOf(client, &Sample::idleCpuPercent));
    printRow("shared libraries mapped", medianOf(floor, &Sample::libraries),
             medianOf(client, &Sample::libraries));
    bool media = false;
    for (const Sample& sample : client)
        media = media || sample.mediaMapped;
    std::printf("  media stack mapped: %s\n", media ? "YES" : "no");
    if (!client.isEmpty())
        std::printf("  threads: %s\n",
                    qPrintable(client.last().threads.join(QStringLiteral(", "))));
}

void printMappingDifferences(const char* what, const Sample& floor, const Sample& client)
{
    QList<std::pair<double, QString>> rows;
    QSet<QString> names;
    for (auto it = floor.pssByMappingMiB.begin(); it != floor.pssByMappingMiB.end(); ++it)
        names.insert(it.key());
    for (auto it = client.pssByMappingMiB.begin(); it != client.pssByMappingMiB.end(); ++it)
        names.insert(it.key());
    for (const QString& name : names)
        rows.append({client.pssByMappingMiB.value(name) - floor.pssByMappingMiB.value(name), name});
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    std::printf("%s: PSS against the floor by mapping (MiB)\n", what);
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 15); ++i)
        std::printf("  %+7.1f  %7.1f  %s\n", rows[i].first,
                    client.pssByMappingMiB.value(rows[i].second), qPrintable(rows[i].second));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds")); at > 0)
        rounds = std::max(1, arguments.value(at + 1).toInt());
    const bool mappings = arguments.contains(QStringLiteral("--mappings"));
    forceOpenGl = arguments.contains(QStringLiteral("--opengl"));

    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "bench_startup: could not start Xvfb (tools/install-deps.sh)\n");
        return 1;
    }
    parlino::test::LocalServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "bench_startup: the local service did not start\n");
        return 1;
    }
    const auto session = service.service("POST", "/api/auth/login",
                                         QJsonObject{{"identifier", service.demoIdentifier()},
                                                     {"password", service.demoPassword()}});
    if (session.status != 200) {
        std::fprintf(stderr, "bench_startup: the demo user could not sign in\n");
        return 1;
    }
    QJsonObject handOver = session.json.toObject();
    handOver.insert("origin", service.origin());

    const Run floor{
        QStringLiteral(PARLINO_FLOOR_PATH), {}, false, {kSignInSettleMs, kWorkspaceIdleMs}};
    const Run signIn{QStringLiteral(PARLINO_APP_PATH), {}, false, {kSignInSettleMs}};
    const Run workspace{QStringLiteral(PARLINO_CLIENT_PATH),
                        QJsonDocument(handOver).toJson(QJsonDocument::Compact) + '\n',
                        true,
                        {kWorkspaceIdleMs}};

    QList<Sample> floorSettled, floorIdle, signInSamples, workspaceSamples;
    for (int round = 0; round < rounds; ++round) {
        const auto floorRun = measure(x, floor);
        const auto signInRun = measure(x, signIn);
        const auto workspaceRun = measure(x, workspace);
        if (!floorRun || !signInRun || !workspaceRun) {
            std::fprintf(stderr, "bench_startup: round %d failed (%s)\n", round + 1,
                         !floorRun    ? "floor"
                         : !signInRun ? "sign-in"
                                      : "workspace");
            return 1;
        }
        floorSettled << floorRun->at(0);
        floorIdle << floorRun->at(1);
        signInSamples << signInRun->at(0);
        workspaceSamples << workspaceRun->at(0);
    }

    std::printf("bench_startup: Xvfb 1280x800, fresh home, median of %d interleaved rounds, %s\n",
                rounds,
                forceOpenGl                      ? "OpenGL renderer"
                : parlino::host::hasRenderNode() ? "renderer as chosen: OpenGL (a render node)"
                                                 : "renderer as chosen: software (no render node)");
    std::printf("  %-34s %9s %9s %8s\n", "", "floor", "parlino", "ratio");
    std::printf("sign-in view\n");
    printRow("start to window mapped (ms)", medianOf(floorSettled, &Sample::mapMs),
             medianOf(signInSamples, &Sample::mapMs), 1.3);
    printRow("CPU to map, all threads (ms)", medianOf(floorSettled, &Sample::cpuToMapMs),
             medianOf(signInSamples, &Sample::cpuToMapMs));
    printMemory("sign-in view, 5 s after the map", floorSettled, signInSamples, 1.2);
    std::printf("signed in, demo workspace\n");
    printRow("start to first channel shown (ms)", medianOf(floorSettled, &Sample::mapMs),
             medianOf(workspaceSamples, &Sample::loadedMs));
    printMemory("idle workspace, 10 s after it loaded (floor: 10 s after its map)", floorIdle,
                workspaceSamples, 1.5);
    if (mappings) {
        printMappingDifferences("sign-in view", floorSettled.last(), signInSamples.last());
        printMappingDifferences("idle workspace", floorIdle.last(), workspaceSamples.last());
    }
    return 0;
}
