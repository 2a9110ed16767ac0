#include "host/ContentPolicy.h"

#include "TestUtil.h"
#include "host/PolicyNetwork.h"

#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSize>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino::host;
using parlino::test::waitUntil;

namespace {
const QUrl kWebOrigin(QStringLiteral("https://parlino.example"));

struct PolicyCase
{
    ResourceKind kind;
    const char* url;
    bool production;
    bool development;
};
} // namespace

TEST(ContentPolicy, AllowsOnlyTheListedSourcesPerKind)
{
    using enum ResourceKind;
    const PolicyCase cases[] = {
        {Image, "asset:/favicon.svg", true, true},
        {Image, "qrc:/qt/qml/Parlino/x.png", true, true},
        {Image, "data:image/png;base64,AAAA", true, true},
        {Image, "https://parlino.example/a.png", true, true},
        {Image, "https://cdn.parlino.example/a.png", true, true},
        {Image, "http://cdn.parlino.example/a.png", false, false}, // public origins are https only
        {Image, "https://parlino.example.evil.com/a.png", false, false},
        {Image, "https://evilparlino.example/a.png", false, false},
        {Image, "https://images.other.example/a.png", false, false},
        {Image, "file:///etc/passwd", false, false},
        {Image, "http://127.0.0.1:5080/avatar.png", false, true},
        {Image, "https://localhost:8443/avatar.png", false, true},
        {Font, "blob:abc", false, false},
        {Media, "blob:abc", true, true},
        {Connect, "wss://rt.parlino.example/hubs/chat", true, true},
        {Connect, "https://api.parlino.example/api/servers", true, true},
        {Connect, "ws://rt.parlino.example/hubs/chat", false, false},
        {Connect, "ws://127.0.0.1:5080/hubs/chat", false, true},
        {Connect, "ws://192.168.1.2:5080/hubs/chat", false, false},
        {Code, "qrc:/qt/qml/Parlino/qml/shell/Root.qml", true, true},
        {Code, "https://parlino.example/evil.qml", false, false},
        {Code, "http://127.0.0.1:5173/Root.qml", false,
         false}, // no remote code, even in development
        {Code, "file:///tmp/evil.qml", false, false},
        {Code, "asset:/index.html", false, false},
    };
    const ContentPolicy production = ContentPolicy::production(kWebOrigin);
    const ContentPolicy development = ContentPolicy::development(kWebOrigin);
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(production.allows(c.kind, url), c.production) << "production: " << c.url;
        EXPECT_EQ(development.allows(c.kind, url), c.development) << "development: " << c.url;
    }
}

TEST(ContentPolicy, QtsOwnModulesAreTheOnlyCodeOnDisk)
{
    const ContentPolicy policy = ContentPolicy::production(kWebOrigin);
    const QString qtQml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    EXPECT_TRUE(policy.allows(ResourceKind::Code,
                              QUrl::fromLocalFile(qtQml + QStringLiteral("/QtQuick/qmldir"))));
    EXPECT_FALSE(policy.allows(ResourceKind::Code,
                               QUrl::fromLocalFile(qtQml + QStringLiteral("/../../evil.qml"))));
}

TEST(ContentPolicy, HeaderNamesThePublicOriginsAndDevelopmentAdditions)
{
    const QString production = ContentPolicy::production(kWebOrigin).headerValue();
    EXPECT_TRUE(production.contains(QStringLiteral("frame-ancestors 'none'")));
    EXPECT_TRUE(production.contains(QStringLiteral("https://*.parlino.example")));
    EXPECT_FALSE(production.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(production.contains(QStringLiteral("'unsafe-eval'")));
    const QString development = ContentPolicy::development(kWebOrigin).headerValue();
    EXPECT_TRUE(development.contains(QStringLiteral("ws://127.0.0.1:*")));
    EXPECT_TRUE(development.contains(QStringLiteral("'unsafe-eval'")));
}

// The policy as the views meet it: an engine with the policy installed loading QML that reaches
// out.
class PolicyEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<QQmlEngine>();
        installContentPolicy(*engine, ContentPolicy::development(kWebOrigin));
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { ++connections; });
    }

    std::unique_ptr<QObject> load(const QByteArray& qml)
    {
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    std::unique_ptr<QQmlEngine> engine;
    QTcpServer server;
    int connections = 0;
};

TEST_F(PolicyEngineTest, RefusesImagesFromOriginsOutsideThePolicyAndFiles)
{
    for (const QString& source : {QStringLiteral("https://images.other.example/a.png"),
                                  QStringLiteral("file://") + QStringLiteral(PARLINO_SOURCE_DIR) +
                                      QStringLiteral("/assets/icons/32x32.png")}) {
        auto image = load("import QtQuick\nImage { source: \"" + source.toUtf8() + "\" }");
        ASSERT_TRUE(image);
        // Status 3 is Image.Error, 0 is Image.Null: either way nothing was loaded.
        EXPECT_TRUE(waitUntil([&] { return image->property("status").toInt() != 2; }));
        EXPECT_NE(image->property("status").toInt(), 1) << source.toStdString();
    }
}

TEST_F(PolicyEngineTest, ServesOwnAssetsToImages)
{
    auto image = load("import QtQuick\nImage { source: \"asset:/icons/32x32.png\" }");
    ASSERT_TRUE(image);
    EXPECT_TRUE(waitUntil([&] { return image->property("status").toInt() == 1; }));
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(32, 32));
}

TEST_F(PolicyEngineTest, RefusesRemoteQmlWithoutTouchingTheNetwork)
{
    const QByteArray url =
        "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/Evil.qml";
    auto loader = load("import QtQuick\nLoader { source: \"" + url + "\" }");
    ASSERT_TRUE(loader);
    QCoreApplication::processEvents();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(connections, 0);
}
