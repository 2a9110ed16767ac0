#include "host/SingleInstance.h"

#include "TestUtil.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino::host;
using parlino::test::waitUntil;

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheFirst)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("instance.sock");
    SingleInstance first(name);
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived,
                     [&](const QStringList& args) { received = args; });
    ASSERT_TRUE(first.claim({"parlino"}));

    SingleInstance second(name);
    EXPECT_FALSE(second.claim({"parlino", "parlino://invite/abc"}));
    EXPECT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, (QStringList{"parlino", "parlino://invite/abc"}));

    // Only this user may reach the socket.
    EXPECT_EQ(QFileInfo(name).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(SingleInstance, StaleSocketFromACrashedInstanceIsTakenOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("stale.sock");
    {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(name);
    EXPECT_TRUE(instance.claim({"parlino"}));
}
