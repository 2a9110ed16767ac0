#include "voice/api/MediaStackLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMediaStack, "parlino.voice.module")

namespace parlino::voice {

namespace {

constexpr char kModuleFile[] = "libparlino-voice.so";

MediaStack* g_stack = nullptr;

using Entry = MediaStack* (*)(int abi);

} // namespace

QStringList MediaStackLoader::defaultLocations()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString file = QString::fromLatin1(kModuleFile);
    return {programDir.filePath(file),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/parlino/")) + u'/' + file)};
}

MediaStack* MediaStackLoader::load(QString* error)
{
    if (g_stack)
        return g_stack;
    const QStringList locations = defaultLocations();
    for (const QString& path : locations) {
        if (QFileInfo::exists(path))
            return load(path, error);
    }
    if (error)
        *error = QStringLiteral("the voice module is not installed (looked in %1)")
                     .arg(locations.join(QStringLiteral(", ")));
    return nullptr;
}

MediaStack* MediaStackLoader::load(const QString& path, QString* error)
{
    if (g_stack)
        return g_stack;
    QElapsedTimer timer;
    timer.start();
    // Never unloaded: rooms, threads and Qt's plugins of the module live until the process ends.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<Entry>(library.resolve(kMediaStackEntry));
    MediaStack* stack = entry ? entry(kMediaStackAbi) : nullptr;
    if (!stack) {
        const QString reason =
            entry ? QStringLiteral("%1 does not fit this client or its system libraries").arg(path)
                  : library.errorString();
        qCWarning(lcMediaStack).noquote() << "[voice] the voice module did not load:" << reason;
        if (error)
            *error = reason;
        return nullptr;
    }
    qCInfo(lcMediaStack) << "[voice] voice module loaded in" << timer.elapsed() << "ms";
    g_stack = stack;
    return g_stack;
}

bool MediaStackLoader::isLoaded()
{
    return g_stack != nullptr;
}

} // namespace parlino::voice
