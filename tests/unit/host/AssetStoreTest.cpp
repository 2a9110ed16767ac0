#include "host/AssetStore.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {
const QSet<QString> kAssets{"index.html", "favicon.svg", "settings.html", "docs/index.html",
                            "assets/app.js"};
bool fakeExists(const QString& path)
{
    return kAssets.contains(path);
}
} // namespace

TEST(AssetResolver, MapsRequestPathsByTheResolutionRules)
{
    const struct
    {
        const char* request;
        const char* expected;
    } cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/favicon.svg", "favicon.svg"},
        {"/favicon.svg/", "favicon.svg"}, // one trailing slash removed
        {"/settings", "settings.html"},   // ".html" appended
        {"/docs", "docs/index.html"},     // "/index.html" appended
        {"/docs/", "docs/index.html"},
        {"/assets/app.js", "assets/app.js"},
        {"/servers/123/channels", "index.html"}, // a route naming no asset gets the entry
        {"//", "index.html"},                    // only one slash removed, then nothing matches
        {"/missing.svg", "index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveAssetPath(QString::fromUtf8(c.request), fakeExists),
                  QString::fromUtf8(c.expected))
            << "request: " << c.request;
}

TEST(AssetStore, ServesCompiledInAssetsDecompressed)
{
    auto icon = AssetStore::serve(QStringLiteral("/favicon.svg"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->path, QStringLiteral("favicon.svg"));
    EXPECT_EQ(icon->mimeType, QByteArray("image/svg+xml"));
    EXPECT_TRUE(icon->bytes.startsWith("<svg"));

    auto entry = AssetStore::serve(QStringLiteral("/servers/42"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, QStringLiteral("index.html"));
    EXPECT_TRUE(entry->bytes.contains("id=\"root\""));

    for (const char* path :
         {"/sounds/voice/join.wav", "/sounds/voice/out.wav", "/icons.svg", "/icons/128x128.png"}) {
        auto asset = AssetStore::serve(QString::fromLatin1(path));
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->path, QString::fromLatin1(path).mid(1));
        EXPECT_GT(asset->bytes.size(), 100) << path;
    }
    auto wav = AssetStore::serve(QStringLiteral("/sounds/voice/join.wav"));
    EXPECT_TRUE(wav->bytes.startsWith("RIFF"));
}

TEST(AssetStore, NeverLeavesTheAssetSet)
{
    EXPECT_FALSE(AssetStore::contains(QStringLiteral("../CMakeLists.txt")));
    auto asset = AssetStore::serve(QStringLiteral("/../../etc/passwd"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->path, QStringLiteral("index.html"));
}

TEST(AssetStore, RejectsCorruptCompressedData)
{
    EXPECT_FALSE(brotliDecompress(QByteArray("definitely not brotli data")));
    EXPECT_EQ(brotliDecompress(QByteArray::fromHex("3f")).value_or("x"), QByteArray());
}
