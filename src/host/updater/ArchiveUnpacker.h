#pragma once

// Unpacks a release archive (tar, gzip-compressed) into a fresh folder. Only plain folders, files
// and symbolic links that stay inside the folder are made: absolute names, "..", links leading
// out, hard links, devices, pipes and set-id bits are refused, and then nothing is left behind.

#include <QString>
#include <optional>

namespace parlino::host {

struct UnpackLimits
{
    qint64 maxTotalBytes = 2LL * 1024 * 1024 * 1024;
    int maxEntries = 100000;
};

// Unpacks `archivePath` into `destination`, which must not exist yet. The reason on failure, when
// `destination` is gone again.
std::optional<QString> unpackTarGz(const QString& archivePath, const QString& destination,
                                   const UnpackLimits& limits = {});

// A relative entry name with no "..", empty or absolute part; "./" and repeated slashes are
// dropped. Nothing when it could leave the folder.
std::optional<QString> safeEntryPath(const QString& name);

} // namespace parlino::host
