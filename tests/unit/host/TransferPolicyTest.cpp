#include "host/transfer/TransferClient.h"

#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {
TransferSettings settings(bool development)
{
    TransferSettings s;
    s.development = development;
    return s;
}
} // namespace

TEST(TransferPolicy, OnlyHttpsLeavesTheMachineAndHttpOnlyInDevelopment)
{
    const struct
    {
        const char* url;
        bool release;
        bool development;
    } cases[] = {
        {"https://storage.parlino.example/o?sig=1", true, true},
        {"HTTPS://Storage.Parlino.Example/o", true, true},
        {"http://storage.parlino.example/o", false, false},
        {"http://127.0.0.1:5080/storage/objects", false, true},
        {"http://localhost:5080/o", false, true},
        {"http://[::1]:5080/o", false, true},
        {"http://host.docker.internal:9000/o", false, false},
        {"http://127.0.0.2/o", false, false},
        {"ftp://127.0.0.1/o", false, false},
        {"file:///etc/passwd", false, false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(transferSchemeAllowed(url, settings(false)), c.release) << c.url;
        EXPECT_EQ(transferSchemeAllowed(url, settings(true)), c.development) << c.url;
    }
}

TEST(TransferPolicy, RelaxesCertificatesOnlyForLocalHttpsInDevelopment)
{
    const struct
    {
        const char* url;
        bool development;
    } cases[] = {
        {"https://localhost:9000/o", true},
        {"https://LOCALHOST:9000/o", true},
        {"https://127.0.0.1:9000/o", true},
        {"https://[::1]:9000/o", true},
        {"https://host.docker.internal/o", true},
        {"https://host.containers.internal/o", true},
        {"https://localhost.parlino.example/o", false},
        {"https://127.0.0.1.nip.example/o", false},
        {"https://storage.parlino.example/o", false},
        {"http://localhost:9000/o", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_FALSE(relaxesCertificates(url, settings(false))) << c.url;
        EXPECT_EQ(relaxesCertificates(url, settings(true)), c.development) << c.url;
    }
}

TEST(TransferPolicy, RedirectsNeverLowerTheSafety)
{
    const QUrl local("https://127.0.0.1:9000/a");
    const QUrl remote("https://cdn.parlino.example/a");
    const QUrl plainLocal("http://127.0.0.1:5080/a");
    const QUrl plainRemote("http://cdn.parlino.example/a");
    for (const bool development : {false, true}) {
        EXPECT_TRUE(redirectAllowed(local, remote, settings(development)));
        EXPECT_TRUE(redirectAllowed(remote, local, settings(development)));
        EXPECT_FALSE(redirectAllowed(local, plainLocal, settings(development)));
        EXPECT_FALSE(redirectAllowed(remote, plainRemote, settings(development)));
        EXPECT_FALSE(redirectAllowed(plainLocal, plainRemote, settings(development)));
        EXPECT_FALSE(
            redirectAllowed(remote, QUrl("ftp://cdn.parlino.example/a"), settings(development)));
    }
    EXPECT_TRUE(redirectAllowed(plainLocal, remote, settings(false)));
    EXPECT_TRUE(redirectAllowed(plainLocal, QUrl("http://localhost:5080/b"), settings(true)));
}
