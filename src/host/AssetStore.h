#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace parlino::host {

struct Asset
{
    QString path; // the resolved asset path, without a leading "/"
    QByteArray bytes;
    QByteArray mimeType;
};

// Maps a request path to the path of a compiled-in asset: one trailing "/" removed, the empty
// path is the entry page, then the path itself, with ".html", with "/index.html", and finally the
// entry page, so that a route naming no asset receives the entry.
QString resolveAssetPath(const QString& requestPath, bool (*exists)(const QString&));

// Serves the brotli-compressed assets compiled into the executable.
class AssetStore
{
public:
    static bool contains(const QString& assetPath);
    static std::optional<Asset> serve(const QString& requestPath);
    static QByteArray mimeTypeFor(const QString& assetPath);
};

std::optional<QByteArray> brotliDecompress(const QByteArray& compressed);

} // namespace parlino::host
