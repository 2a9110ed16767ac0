/*
 * Serves web assets compiled into the executable as Qt resources under ":/parlino-assets/", each
 * stored brotli-compressed with a ".br" suffix. A request path is first resolved to an existing
 * asset name, falling back to the entry page; the resource is then read whole, decompressed in
 * fixed-size chunks and paired with a MIME type chosen by suffix. A failure to open or decompress
 * is logged and yields no asset.
 */
#include "host/AssetStore.h"

#include <QFile>
#include <QLoggingCategory>
#include <brotli/decode.h>

Q_LOGGING_CATEGORY(lcAssets, "parlino.assets")

namespace parlino::host {

namespace {
const QString kEntry = QStringLiteral("index.html");

// Example: "img/logo.svg" becomes ":/parlino-assets/img/logo.svg.br".
QString resourceName(const QString& assetPath)
{
    return QStringLiteral(":/parlino-assets/") + assetPath + QStringLiteral(".br");
}
} // namespace

QString resolveAssetPath(const QString& requestPath, bool (*exists)(const QString&))
{
    QString path = requestPath;
    // Only one trailing slash goes: "/" becomes empty and gets the entry page, while "a//" stays
    // "a/".
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return kEntry;
    // Only one leading slash is removed.
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    // Example: "/settings" tries "settings", then "settings.html", then "settings/index.html"; the
    // first that exists wins, else the entry page.
    for (const QString& candidate :
         {path, path + QStringLiteral(".html"), path + QStringLiteral("/index.html")}) {
        if (!candidate.isEmpty() && exists(candidate))
            return candidate;
    }
    return kEntry;
}

bool AssetStore::contains(const QString& assetPath)
{
    // ".." never names a compiled-in asset; refusing it keeps lookups inside the asset set.
    if (assetPath.isEmpty() || assetPath.contains(QStringLiteral("..")))
        return false;
    return QFile::exists(resourceName(assetPath));
}

std::optional<Asset> AssetStore::serve(const QString& requestPath)
{
    // Existence is checked with contains, so a path holding ".." or naming nothing falls back to
    // the entry page before any file is opened.
    const QString path = resolveAssetPath(requestPath, &AssetStore::contains);
    QFile file(resourceName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAssets) << "[app] asset missing:" << path;
        return std::nullopt;
    }
    auto bytes = brotliDecompress(file.readAll());
    if (!bytes) {
        qCWarning(lcAssets) << "[app] asset could not be decompressed:" << path;
        return std::nullopt;
    }
    return Asset{path, std::move(*bytes), mimeTypeFor(path)};
}

QByteArray AssetStore::mimeTypeFor(const QString& assetPath)
{
    // Matched in order, first suffix wins; matching is case-sensitive, so ".PNG" gets the
    // octet-stream default.
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".wav", "audio/wav"},
        {".ico", "image/x-icon"},
        {".icns", "image/icns"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
    };
    for (const auto& [suffix, type] : kTypes) {
        if (assetPath.endsWith(QLatin1String(suffix)))
            return type;
    }
    return "application/octet-stream";
}

std::optional<QByteArray> brotliDecompress(const QByteArray& compressed)
{
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return std::nullopt;
    QByteArray out;
    auto availableIn = static_cast<size_t>(compressed.size());
    auto nextIn = reinterpret_cast<const uint8_t*>(compressed.constData());
    // Starting as needing more output makes the loop run at least once, even for empty input.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    char buffer[16384];
    // Each pass writes at most one 16 KiB buffer and appends what was filled; the loop ends on
    // success, on error, or on needing more input, which means the stream was cut short.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        size_t availableOut = sizeof(buffer);
        auto nextOut = reinterpret_cast<uint8_t*>(buffer);
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut,
                                               &nextOut, nullptr);
        out.append(buffer, static_cast<qsizetype>(sizeof(buffer) - availableOut));
    }
    BrotliDecoderDestroyInstance(state);
    // Anything but a complete stream, truncated input included, discards the partial output.
    if (result != BROTLI_DECODER_RESULT_SUCCESS)
        return std::nullopt;
    return out;
}

} // namespace parlino::host
