#include "state/storage/LocalStorage.h"

#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace parlino::state;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

unsigned modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

class LocalStorageFile : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("data/local-storage.json")); }
    QTemporaryDir m_dir;
};

TEST_F(LocalStorageFile, ValuesSurviveANewInstance)
{
    {
        LocalStorage storage(path());
        EXPECT_TRUE(storage.isPersistent());
        EXPECT_TRUE(storage.setItem(QStringLiteral("user"), QStringLiteral(R"({"id":"u1"})")));
        EXPECT_TRUE(storage.setItem(QStringLiteral("presencePreference"), QStringLiteral("dnd")));
        EXPECT_TRUE(storage.setItem(QStringLiteral("gone"), QStringLiteral("x")));
        storage.removeItem(QStringLiteral("gone"));
    }
    LocalStorage reopened(path());
    EXPECT_EQ(reopened.getItem(QStringLiteral("user")), QStringLiteral(R"({"id":"u1"})"));
    EXPECT_EQ(reopened.getItem(QStringLiteral("presencePreference")), QStringLiteral("dnd"));
    EXPECT_EQ(reopened.getItem(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(reopened.keys().size(), 2);
}

TEST_F(LocalStorageFile, FileAndFolderAreTheUsersAlone)
{
    LocalStorage storage(path());
    storage.setItem(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(m_dir.filePath(QStringLiteral("data"))), 0700u);

    // A file left readable by others is narrowed when it is next opened.
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    LocalStorage reopened(path());
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(LocalStorageFile, TokensNeverReachTheFile)
{
    LocalStorage storage(path());
    EXPECT_FALSE(storage.setItem(storage_keys::kAccessToken, QStringLiteral("secret-a")));
    EXPECT_FALSE(storage.setItem(storage_keys::kRefreshToken, QStringLiteral("secret-r")));
    EXPECT_EQ(storage.getItem(storage_keys::kAccessToken), std::nullopt);
    storage.setItem(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_FALSE(readAll(path()).contains("secret"));
}

TEST_F(LocalStorageFile, TokensFoundInAnOldFileAreRemovedFromDisk)
{
    LocalStorage(path()).setItem(QStringLiteral("k"), QStringLiteral("v"));
    writeAll(path(), R"({"accessToken":"secret-a","refreshToken":"secret-r","k":"v"})");
    LocalStorage storage(path());
    EXPECT_EQ(storage.getItem(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(storage.getItem(storage_keys::kAccessToken), std::nullopt);
    EXPECT_FALSE(readAll(path()).contains("secret"));
}

TEST_F(LocalStorageFile, DamagedFileIsSetAsideNotLost)
{
    LocalStorage(path()).setItem(QStringLiteral("k"), QStringLiteral("v"));
    writeAll(path(), "{not json");
    LocalStorage storage(path());
    EXPECT_TRUE(storage.isPersistent());
    EXPECT_TRUE(storage.keys().isEmpty());
    EXPECT_EQ(readAll(path() + QStringLiteral(".corrupt")), QByteArray("{not json"));

    EXPECT_TRUE(storage.setItem(QStringLiteral("k"), QStringLiteral("new")));
    EXPECT_EQ(LocalStorage(path()).getItem(QStringLiteral("k")), QStringLiteral("new"));
}

TEST_F(LocalStorageFile, NonTextValuesAreSkipped)
{
    LocalStorage(path()).setItem(QStringLiteral("k"), QStringLiteral("v"));
    writeAll(path(), R"({"k":"v","n":5,"o":{"a":1},"z":null})");
    LocalStorage storage(path());
    EXPECT_EQ(storage.keys(), QStringList{QStringLiteral("k")});
}

TEST_F(LocalStorageFile, UnusableLocationKeepsValuesInMemory)
{
    // A regular file where the folder should be.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    LocalStorage storage(blocker + QStringLiteral("/sub/local-storage.json"));
    EXPECT_FALSE(storage.isPersistent());
    EXPECT_TRUE(storage.setItem(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(storage.getItem(QStringLiteral("k")), QStringLiteral("v"));
    storage.removeItem(QStringLiteral("k"));
    EXPECT_EQ(storage.getItem(QStringLiteral("k")), std::nullopt);
}

TEST_F(LocalStorageFile, UnreadableFileIsNeverOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    LocalStorage(path()).setItem(QStringLiteral("k"), QStringLiteral("v"));
    const QByteArray before = readAll(path());
    ::chmod(QFile::encodeName(path()).constData(), 0);
    LocalStorage storage(path());
    EXPECT_FALSE(storage.isPersistent());
    storage.setItem(QStringLiteral("k"), QStringLiteral("other"));
    ::chmod(QFile::encodeName(path()).constData(), 0600);
    EXPECT_EQ(readAll(path()), before);
}

TEST_F(LocalStorageFile, WriteFailureKeepsTheValueInMemoryAndSaysSo)
{
    LocalStorage storage(path());
    ASSERT_TRUE(storage.setItem(QStringLiteral("k"), QStringLiteral("v")));
    // Replace the folder by a file so that the next write cannot happen.
    const QString folder = m_dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeAll(folder, "x");
    EXPECT_FALSE(storage.setItem(QStringLiteral("k"), QStringLiteral("w")));
    EXPECT_EQ(storage.getItem(QStringLiteral("k")), QStringLiteral("w"));
}

TEST(LocalStorageMemory, EmptyPathIsMemoryOnly)
{
    LocalStorage storage{QString()};
    EXPECT_FALSE(storage.isPersistent());
    EXPECT_TRUE(storage.setItem(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(storage.getItem(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(LocalStorageLocation, DataFolderComesFromTheEnvironment)
{
    const QByteArray previous = qgetenv("PARLINO_DATA_DIR");
    qputenv("PARLINO_DATA_DIR", "/tmp/parlino-elsewhere");
    EXPECT_EQ(LocalStorage::dataDirectory(), u"/tmp/parlino-elsewhere");
    EXPECT_EQ(LocalStorage::defaultFilePath(), u"/tmp/parlino-elsewhere/local-storage.json");
    qputenv("PARLINO_DATA_DIR", previous);
}

TEST(SessionStorage, HoldsValuesForTheProcess)
{
    SessionStorage& session = SessionStorage::shared();
    session.setItem(storage_keys::kVoiceResume, QStringLiteral(R"({"scope":"channel"})"));
    EXPECT_EQ(SessionStorage::shared().getItem(storage_keys::kVoiceResume),
              QStringLiteral(R"({"scope":"channel"})"));
    session.removeItem(storage_keys::kVoiceResume);
    EXPECT_EQ(session.getItem(storage_keys::kVoiceResume), std::nullopt);
    session.setItem(QStringLiteral("a"), QStringLiteral("b"));
    session.clear();
    EXPECT_EQ(session.getItem(QStringLiteral("a")), std::nullopt);
}

} // namespace
