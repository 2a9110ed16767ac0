#include "host/links/ExternalUrl.h"

#include "host/CommandBridge.h"
#include "host/links/DeepLinkSource.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {

struct Launch
{
    QString program;
    QStringList arguments;
};

} // namespace

TEST(ExternalUrlTest, OnlyAbsoluteWebAddressesReachTheOpenerNormalized)
{
    struct Case
    {
        QString url;
        std::optional<QString> error;
        QString opened; // what the opener got, when it ran
    };
    const Case cases[] = {
        {"https://example.com/a?b=c#d", std::nullopt, "https://example.com/a?b=c#d"},
        {"HTTPS://EXAMPLE.COM/Path", std::nullopt, "https://example.com/Path"},
        {"http://example.com/a b", std::nullopt, "http://example.com/a%20b"},
        {"not an address", link_texts::kInvalid, {}},
        {"", link_texts::kInvalid, {}},
        {"/relative/path", link_texts::kInvalid, {}},
        {"https://", link_texts::kInvalid, {}},
        {"javascript:alert(1)", link_texts::kNotWeb, {}},
        {"file:///etc/passwd", link_texts::kNotWeb, {}},
        {"parlino://invite/x", link_texts::kNotWeb, {}},
    };
    for (const Case& c : cases) {
        std::optional<Launch> launched;
        const auto error = open_external_url(c.url, [&](const QString& p, const QStringList& a) {
            launched = Launch{p, a};
            return true;
        });
        EXPECT_EQ(error, c.error) << c.url.toStdString();
        if (c.error) {
            EXPECT_FALSE(launched) << c.url.toStdString();
            continue;
        }
        ASSERT_TRUE(launched) << c.url.toStdString();
        EXPECT_EQ(launched->program, "xdg-open");
        EXPECT_EQ(launched->arguments, QStringList{c.opened});
    }
}

TEST(ExternalUrlTest, AnOpenerThatDoesNotStartIsReported)
{
    EXPECT_EQ(open_external_url("https://example.com",
                                [](const QString&, const QStringList&) { return false; }),
              link_texts::kBrowserFailed);
}

TEST(ExternalUrlTest, TheCommandStartsTheSystemOpenerWithOneArgument)
{
    // A stand-in opener on PATH writes down what it was given.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath("args");
    QFile script(dir.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.toUtf8() +
                 ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ':' + path);

    CommandBridge bridge;
    attachLinkCommands(bridge);
    const QString url = "https://example.com/x?q=a;touch${IFS}/tmp/pwned&r=`id`";
    const CommandResult result =
        QCoro::waitFor(bridge.invoke(CommandBridge::kOpenExternalUrl, QJsonObject{{"url", url}}));
    qputenv("PATH", path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    QDeadlineTimer deadline(10000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), "1");
    EXPECT_EQ(QString::fromUtf8(lines.at(1)), QUrl(url).toString(QUrl::FullyEncoded));

    const CommandResult refused = QCoro::waitFor(
        bridge.invoke(CommandBridge::kOpenExternalUrl, QJsonObject{{"url", "ftp://example.com"}}));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, link_texts::kNotWeb);
}

TEST(DeepLinkSourceTest, OnlyParlinoArgumentsBecomeLinksAndStartLinksAreTakenOnce)
{
    DeepLinkSource source;
    source.setStartArguments({"/usr/bin/parlino", "--hidden", "parlino://invite/abc"});
    EXPECT_EQ(source.takeStartLinks(), QStringList{"parlino://invite/abc"});
    EXPECT_TRUE(source.takeStartLinks().isEmpty());

    QSignalSpy opened(&source, &DeepLinkSource::linksOpened);
    source.deliver({"/usr/bin/parlino"});
    source.deliver({"/usr/bin/parlino", "PARLINO://auth?code=x", "parlino://invite/y"});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toStringList(),
              (QStringList{"PARLINO://auth?code=x", "parlino://invite/y"}));
}
