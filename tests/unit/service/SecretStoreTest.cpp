#include "service/SecretStore.h"

#include "service/Session.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace parlino::service;

TEST(SessionStorage, KeepsTokensAndUserAsOneRecordInTheSecretStore)
{
    MemorySecretStore secrets;
    QNetworkAccessManager network;
    Session session(secrets, network);
    EXPECT_FALSE(session.accessToken());

    session.saveSession({" access ", "refresh", QJsonObject{{"id", "u1"}}});
    EXPECT_EQ(session.accessToken(), QStringLiteral("access")); // trimmed
    EXPECT_EQ(session.refreshToken(), QStringLiteral("refresh"));
    EXPECT_EQ(session.storedUser()->value("id").toString(), QStringLiteral("u1"));
    const QByteArray raw = *secrets.read(Session::kSecretKey);
    EXPECT_TRUE(raw.contains("refresh"));

    session.clearSession();
    EXPECT_FALSE(session.accessToken());
    EXPECT_FALSE(session.refreshToken());
    EXPECT_FALSE(session.storedUser());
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
