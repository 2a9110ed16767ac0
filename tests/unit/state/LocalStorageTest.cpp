#include "state/storage/LocalStorage.h"

#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A Unix socket bound at the path, left behind once closed: open() refuses it to everyone.
bool bindSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool isSocket(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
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
    // Things at the file's place that no user, root included, can open for reading. A socket
    // is what a rename would silently replace; a folder is what a write would fail on.
    struct Case
    {
        const char* what;
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> stillThere;
    };
    const Case cases[] = {
        {"socket", bindSocket, isSocket},
        {"folder", [](const QString& p) { return QDir().mkpath(p); },
         [](const QString& p) { return QFileInfo(p).isDir(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(c.make(path()));
        LocalStorage storage(path());
        EXPECT_FALSE(storage.isPersistent());
        // Kept for the session, never written over the thing that could not be read.
        EXPECT_TRUE(storage.setItem(QStringLiteral("k"), QStringLiteral("other")));
        EXPECT_EQ(storage.getItem(QStringLiteral("k")), QStringLiteral("other"));
        storage.removeItem(QStringLiteral("k"));
        EXPECT_TRUE(c.stillThere(path()));
        EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".corrupt")));
        ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively());
    }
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
