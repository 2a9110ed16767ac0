#include "host/ContentPolicy.h"

#include "TestUtil.h"
#include "host/PolicyNetwork.h"

#include <QBuffer>
#include <QImage>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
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

TEST(ContentPolicy, HeaderIsTheWholePolicyOfEachBuild)
{
    const QString pub = QStringLiteral(" https://parlino.example https://*.parlino.example");
    const QString local = QStringLiteral(
        " http://localhost:* http://127.0.0.1:* https://localhost:* https://127.0.0.1:*");
    const QString production =
        QStringLiteral("default-src 'self' asset: data: blob:; base-uri 'self'; "
                       "form-action 'self'; object-src 'none'; frame-ancestors 'none'; "
                       "img-src 'self' asset: data: blob:") +
        pub + QStringLiteral("; media-src 'self' asset: data: blob:") + pub +
        QStringLiteral("; font-src 'self' data:") + pub +
        QStringLiteral("; style-src 'self' 'unsafe-inline'; script-src 'self' 'wasm-unsafe-eval'; "
                       "worker-src 'self' blob:; connect-src 'self' ipc: http://ipc.localhost "
                       "https://ipc.localhost") +
        pub + QStringLiteral(" wss://parlino.example wss://*.parlino.example");
    const QString development =
        QStringLiteral("default-src 'self' asset: data: blob:; base-uri 'self'; "
                       "form-action 'self'; object-src 'none'; frame-ancestors 'none'; "
                       "img-src 'self' asset: data: blob:") +
        pub + local + QStringLiteral("; media-src 'self' asset: data: blob:") + pub + local +
        QStringLiteral("; font-src 'self' data:") + pub + local +
        QStringLiteral("; style-src 'self' 'unsafe-inline'; "
                       "script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval'; "
                       "worker-src 'self' blob:; connect-src 'self' ipc: http://ipc.localhost "
                       "https://ipc.localhost") +
        pub + QStringLiteral(" wss://parlino.example wss://*.parlino.example") + local +
        QStringLiteral(" ws://localhost:* ws://127.0.0.1:* wss://localhost:* wss://127.0.0.1:*");
    EXPECT_EQ(ContentPolicy::production(kWebOrigin).headerValue().toStdString(),
              production.toStdString());
    EXPECT_EQ(ContentPolicy::development(kWebOrigin).headerValue().toStdString(),
              development.toStdString());
}

// The policy as the views meet it: an engine with the policy installed loading QML that reaches
// out, with a loopback web server counting the connections it gets and answering each with a
// small PNG.
class PolicyEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage image(kServedSize, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(&png, "PNG"));
        m_answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                   QByteArray::number(png.data().size()) + "\r\nConnection: close\r\n\r\n" +
                   png.data();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { serve(); });
    }

    void useEngineWith(const ContentPolicy& policy)
    {
        engine = std::make_unique<QQmlEngine>();
        installContentPolicy(*engine, policy);
    }

    std::unique_ptr<QObject> load(const QByteArray& qml)
    {
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    QString loopbackUrl(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(path);
    }

    static constexpr QSize kServedSize{7, 5};
    std::unique_ptr<QQmlEngine> engine;
    QTcpServer server;
    int connections = 0;

private:
    void serve()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (request.contains("\r\n\r\n")) {
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                }
            });
        }
    }

    QByteArray m_answer;
};

TEST_F(PolicyEngineTest, ImagesReachTheNetworkOnlyWhenThePolicyAllowsTheirOrigin)
{
    struct Case
    {
        bool production;
        QString source;
        int connections;
    };
    const QString onDisk = QStringLiteral("file://") + QStringLiteral(PARLINO_SOURCE_DIR) +
                           QStringLiteral("/assets/icons/32x32.png");
    const Case cases[] = {
        // Loopback is another origin for the production build: refused before any connection.
        {true, loopbackUrl(QStringLiteral("production.png")), 0},
        {true, onDisk, 0},
        // The development build allows loopback, so the same kind of load does go out.
        {false, loopbackUrl(QStringLiteral("development.png")), 1},
        {false, QStringLiteral("https://images.other.example/a.png"), 0},
        {false, onDisk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.production ? "production " : "development ") + c.source.toStdString());
        useEngineWith(c.production ? ContentPolicy::production(kWebOrigin)
                                   : ContentPolicy::development(kWebOrigin));
        connections = 0;
        auto image = load("import QtQuick\nImage { source: \"" + c.source.toUtf8() + "\" }");
        ASSERT_TRUE(image);
        // Until it settles the image is loading (2); a load that went out can only settle once
        // the server answered, so a refused one settles with no connection behind it.
        ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() != 2; }));
        EXPECT_EQ(connections, c.connections);
        if (c.connections > 0) {
            EXPECT_EQ(image->property("status").toInt(), 1); // Image.Ready
            EXPECT_EQ(image->property("sourceSize").toSize(), kServedSize);
        } else {
            EXPECT_NE(image->property("status").toInt(), 1);
        }
    }
}

TEST_F(PolicyEngineTest, ServesOwnAssetsToImages)
{
    useEngineWith(ContentPolicy::production(kWebOrigin));
    auto image = load("import QtQuick\nImage { source: \"asset:/icons/32x32.png\" }");
    ASSERT_TRUE(image);
    EXPECT_TRUE(waitUntil([&] { return image->property("status").toInt() == 1; }));
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(32, 32));
}

TEST_F(PolicyEngineTest, RefusesRemoteQmlWithoutTouchingTheNetwork)
{
    useEngineWith(ContentPolicy::development(kWebOrigin));
    const QByteArray url = loopbackUrl(QStringLiteral("Evil.qml")).toUtf8();
    auto loader = load("import QtQuick\nLoader { source: \"" + url + "\" }");
    ASSERT_TRUE(loader);
    QCoreApplication::processEvents();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr);
    EXPECT_EQ(connections, 0);
}
