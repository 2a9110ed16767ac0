#include "service/SecretStore.h"

#include "context/AppContext.h"
#include "service/Session.h"
#include "service/records/UserRecords.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace parlino;
using namespace parlino::service;

namespace {

// The keychain in memory, with every write and removal written down, so a test sees each state
// the stored session went through and under which keys.
class RecordingSecretStore final : public SecretStore
{
public:
    std::optional<QByteArray> read(const QString& key) override { return m_values.read(key); }
    void write(const QString& key, const QByteArray& value) override
    {
        writes.emplace_back(key, value);
        m_values.write(key, value);
    }
    void remove(const QString& key) override
    {
        removals << key;
        m_values.remove(key);
    }

    std::vector<std::pair<QString, QByteArray>> writes;
    QStringList removals;

private:
    MemorySecretStore m_values;
};

struct Expected
{
    const char* accessToken;
    const char* refreshToken;
    const char* userId;
    const char* displayName;
};

// One keychain entry under the session key that holds both tokens and the user.
void expectWholeRecord(const std::pair<QString, QByteArray>& write, const Expected& expected)
{
    EXPECT_EQ(write.first, QLatin1String(Session::kSecretKey));
    const QJsonObject record = QJsonDocument::fromJson(write.second).object();
    EXPECT_EQ(record.value("accessToken").toString().trimmed(), QLatin1String(expected.accessToken))
        << write.second.constData();
    EXPECT_EQ(record.value("refreshToken").toString(), QLatin1String(expected.refreshToken))
        << write.second.constData();
    const QJsonObject user = record.value("user").toObject();
    EXPECT_EQ(user.value("id").toString(), QLatin1String(expected.userId))
        << write.second.constData();
    EXPECT_EQ(user.value("displayName").toString(), QLatin1String(expected.displayName))
        << write.second.constData();
}

} // namespace

TEST(SessionStorage, KeepsTokensAndUserAsOneRecordInTheSecretStore)
{
    RecordingSecretStore secrets;
    QNetworkAccessManager network;
    Session session(secrets, network);
    EXPECT_FALSE(session.accessToken());

    session.saveSession({" access ", "refresh", QJsonObject{{"id", "u1"}, {"displayName", "Ada"}}});
    EXPECT_EQ(session.accessToken(), QStringLiteral("access")); // trimmed
    EXPECT_EQ(session.refreshToken(), QStringLiteral("refresh"));
    EXPECT_EQ(session.storedUser()->value("id").toString(), QStringLiteral("u1"));
    ASSERT_EQ(secrets.writes.size(), 1u);
    expectWholeRecord(secrets.writes.front(), {"access", "refresh", "u1", "Ada"});

    session.clearSession();
    EXPECT_EQ(secrets.removals, QStringList{QLatin1String(Session::kSecretKey)});
    EXPECT_FALSE(session.accessToken());
    EXPECT_FALSE(session.refreshToken());
    EXPECT_FALSE(session.storedUser());
}

TEST(SessionStorage, EveryPartialWriteKeepsTheOtherHalfOfTheRecord)
{
    // The signed-in state writes the tokens and the user separately; each write must still store
    // the whole record, so no moment leaves one session's tokens beside another's user.
    RecordingSecretStore secrets;
    parlino::context::AppContext context(secrets);
    CurrentUser ada;
    ada.id = QStringLiteral("u1");
    ada.username = QStringLiteral("ada");
    ada.displayName = QStringLiteral("Ada");
    context.state().auth.setAuth(ada, QStringLiteral("access-1"), QStringLiteral("refresh-1"));
    ASSERT_FALSE(secrets.writes.empty());
    expectWholeRecord(secrets.writes.back(), {"access-1", "refresh-1", "u1", "Ada"});

    // New tokens for the same user: the tokens' write keeps the stored user.
    secrets.writes.clear();
    context.state().auth.setAuth(ada, QStringLiteral("access-2"), QStringLiteral("refresh-2"));
    ASSERT_FALSE(secrets.writes.empty());
    for (const auto& write : secrets.writes)
        expectWholeRecord(write, {"access-2", "refresh-2", "u1", "Ada"});

    // A changed user: its write keeps the stored tokens.
    secrets.writes.clear();
    context.state().auth.updateUser(QJsonObject{{"displayName", "Ada L."}});
    ASSERT_EQ(secrets.writes.size(), 1u);
    expectWholeRecord(secrets.writes.front(), {"access-2", "refresh-2", "u1", "Ada L."});

    EXPECT_TRUE(secrets.removals.isEmpty());
    EXPECT_EQ(context.session().accessToken(), QStringLiteral("access-2"));
    EXPECT_EQ(context.session().storedUser()->value("displayName").toString(), u"Ada L.");
}

TEST(SessionStorage, BlankOrCorruptRecordsGiveNoToken)
{
    MemorySecretStore secrets;
    QNetworkAccessManager network;
    Session session(secrets, network);
    for (const QByteArray& raw : {QByteArray("{not json"), QByteArray(R"({"accessToken":"  "})"),
                                  QByteArray(R"({"accessToken":42})"), QByteArray("[]")}) {
        secrets.write(Session::kSecretKey, raw);
        EXPECT_FALSE(session.accessToken()) << raw.constData();
    }
}

TEST(SessionRecordTest, RequiresBothTokens)
{
    EXPECT_TRUE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}, {"refreshToken", 1}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonValue("a.b.c")));
}

namespace {

// A keychain that answers when the test says so, and records what reached it.
struct KeychainLog
{
    std::vector<std::pair<QString, std::function<void(KeychainAnswer)>>> reads;
    QStringList writes;
    // Answers every read on the next event-loop turn when set; otherwise reads stay out.
    std::optional<KeychainAnswer> answerSoon;
};

class FakeKeychain : public Keychain
{
public:
    explicit FakeKeychain(KeychainLog& log)
        : m_log(log)
    {}
    void read(const QString& key, std::function<void(KeychainAnswer)> done) override
    {
        m_log.reads.emplace_back(key, done);
        if (m_log.answerSoon)
            QTimer::singleShot(0, &m_receiver,
                               [done, answer = *m_log.answerSoon] { done(answer); });
    }
    void write(const QString& key, const QByteArray& value) override
    {
        m_log.writes << key + "=" + QString::fromUtf8(value);
    }
    void remove(const QString& key) override { m_log.writes << key + " removed"; }

private:
    KeychainLog& m_log;
    QObject m_receiver;
};

KeychainAnswer found(const QByteArray& data)
{
    return {KeychainAnswer::Kind::Found, data};
}

} // namespace

TEST(KeychainSecretStoreTest, ReadWaitsForTheKeychainsAnswer)
{
    KeychainLog log;
    log.answerSoon = found("record");
    // The answer ends the wait; the bound is never reached.
    KeychainSecretStore store(std::make_unique<FakeKeychain>(log), std::chrono::minutes(10));
    EXPECT_EQ(store.read("session"), QByteArray("record"));
    EXPECT_EQ(store.read("session"), QByteArray("record"));
    EXPECT_EQ(log.reads.size(), 1u) << "later reads come from memory";
}

TEST(KeychainSecretStoreTest, ReadWithoutAnswerInTimeIsNotRememberedAsSignedOut)
{
    KeychainLog log;
    KeychainSecretStore store(std::make_unique<FakeKeychain>(log), std::chrono::milliseconds(0));
    EXPECT_EQ(store.read("session"), std::nullopt);
    EXPECT_EQ(store.read("session"), std::nullopt);
    ASSERT_EQ(log.reads.size(), 1u) << "the request still out is waited for, not repeated";

    // The keychain was only slow: its answer still arrives, and the next read has it.
    log.reads.front().second(found("record"));
    EXPECT_EQ(store.read("session"), QByteArray("record"));
    EXPECT_EQ(log.reads.size(), 1u);
}

TEST(KeychainSecretStoreTest, LateAnswers)
{
    struct Case
    {
        const char* name;
        KeychainAnswer late;
        bool writeBeforeAnswer;
        std::optional<QByteArray> read;
        bool keychainStillUsed;
    };
    const Case cases[] = {
        {"found", found("old"), false, QByteArray("old"), true},
        {"nothing stored", {KeychainAnswer::Kind::NotFound, {}}, false, std::nullopt, true},
        {"a write made meanwhile wins", found("old"), true, QByteArray("new"), true},
        {"a failing keychain leaves memory only",
         {KeychainAnswer::Kind::Failed, {}},
         false,
         std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainLog log;
        KeychainSecretStore store(std::make_unique<FakeKeychain>(log),
                                  std::chrono::milliseconds(0));
        ASSERT_EQ(store.read("session"), std::nullopt);
        ASSERT_EQ(log.reads.size(), 1u);
        if (c.writeBeforeAnswer)
            store.write("session", "new");
        log.reads.front().second(c.late);
        EXPECT_EQ(store.read("session"), c.read);
        EXPECT_EQ(log.reads.size(), 1u) << "the answer is remembered";

        log.writes.clear();
        store.write("other", "x");
        EXPECT_EQ(store.read("other"), QByteArray("x"));
        EXPECT_EQ(log.writes.size(), c.keychainStillUsed ? 1 : 0);
    }
}
