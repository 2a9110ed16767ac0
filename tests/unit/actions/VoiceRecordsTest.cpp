/*
 * Checks parsing and writing of the stored voice records: the resume record for a user's last
 * room, the list of pending leaves, and queuing a leave again. Reading is strict about the fields
 * that identify the room and user, but loose about the server, which falls back to none instead of
 * rejecting the record. Text that cannot be read gives nullopt or an empty list.
 */
#include "actions/voice/VoiceRecords.h"

#include <gtest/gtest.h>

using namespace parlino::actions::session;
using parlino::state::VoiceScope;

TEST(VoiceResumeRecord, ReadsOnlyWellFormedRecordsOfAUser)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::optional<VoiceResumeRecord> read;
    };
    // A server id that is blank after trimming, or not a string, becomes nullopt. A blank or
    // non-string room, a missing user, or an unknown scope rejects the whole record.
    const Case cases[] = {
        {"channel", R"({"scope":"channel","roomId":"c1","serverId":"s1","userId":"u1"})",
         VoiceResumeRecord{VoiceScope::Channel, "c1", QString("s1"), "u1"}},
        {"conversation without server",
         R"({"scope":"conversation","roomId":"d1","serverId":null,"userId":"u1"})",
         VoiceResumeRecord{VoiceScope::Conversation, "d1", std::nullopt, "u1"}},
        {"blank server reads as none",
         R"({"scope":"channel","roomId":"c1","serverId":"  ","userId":"u1"})",
         VoiceResumeRecord{VoiceScope::Channel, "c1", std::nullopt, "u1"}},
        {"server of the wrong type reads as none",
         R"({"scope":"channel","roomId":"c1","serverId":5,"userId":"u1"})",
         VoiceResumeRecord{VoiceScope::Channel, "c1", std::nullopt, "u1"}},
        {"unknown scope", R"({"scope":"stage","roomId":"c1","userId":"u1"})", std::nullopt},
        {"blank room", R"({"scope":"channel","roomId":" ","userId":"u1"})", std::nullopt},
        {"room not a string", R"({"scope":"channel","roomId":7,"userId":"u1"})", std::nullopt},
        {"no user", R"({"scope":"channel","roomId":"c1"})", std::nullopt},
        {"unreadable", R"({"scope":"chan)", std::nullopt},
        {"not an object", R"(["channel","c1"])", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readResumeRecord(QString::fromUtf8(c.text)), c.read) << c.what;

    const VoiceResumeRecord record{VoiceScope::Channel, "c1", QString("s1"), "u1"};
    // Writing and then reading a record gives back an equal record.
    EXPECT_EQ(readResumeRecord(writeResumeRecord(record)), record);
}

TEST(PendingLeaves, ReadingKeepsWellFormedEntriesOfTheirUsers)
{
    // Bad entries are skipped one by one rather than failing the whole list. A missing user, an
    // unknown scope, an empty room and a non-object entry are dropped, extra fields are ignored,
    // and the order of the kept entries is preserved.
    const QString text = QString::fromUtf8(R"([
        {"scope":"channel","roomId":"c1","userId":"u1","extra":true},
        {"scope":"conversation","roomId":"d1","userId":"u2"},
        {"scope":"channel","roomId":"c2"},
        {"scope":"call","roomId":"c3","userId":"u1"},
        {"scope":"channel","roomId":"","userId":"u1"},
        "not an entry",
        {"scope":"channel","roomId":"c4","userId":"u1"}])");
    const QList<PendingLeave> expected{{VoiceScope::Channel, "c1", "u1"},
                                       {VoiceScope::Conversation, "d1", "u2"},
                                       {VoiceScope::Channel, "c4", "u1"}};
    EXPECT_EQ(readPendingLeaves(text), expected);
    EXPECT_EQ(readPendingLeaves(writePendingLeaves(expected)), expected);
    // Empty text, an object instead of an array, truncated text, null, or a lone object all read
    // as an empty list.
    for (const char* unreadable : {"", "{}", "[", "null", R"({"scope":"channel"})"})
        EXPECT_TRUE(readPendingLeaves(QString::fromUtf8(unreadable)).isEmpty()) << unreadable;
}

TEST(PendingLeaves, QueuingTheSameRoomAgainMovesItToTheEnd)
{
    QList<PendingLeave> queue;
    queue = queueLeave(queue, {VoiceScope::Channel, "a", "u1"});
    queue = queueLeave(queue, {VoiceScope::Channel, "b", "u1"});
    queue = queueLeave(queue, {VoiceScope::Conversation, "a", "u1"});
    queue = queueLeave(queue, {VoiceScope::Channel, "a", "u2"});
    queue = queueLeave(queue, {VoiceScope::Channel, "a", "u1"});
    // A leave is identified by scope, room and user together, so the same room with another scope
    // or user is a separate entry. Queuing an existing one removes the earlier entry and appends
    // it, which moves channel a of u1 to the end.
    const QList<PendingLeave> expected{{VoiceScope::Channel, "b", "u1"},
                                       {VoiceScope::Conversation, "a", "u1"},
                                       {VoiceScope::Channel, "a", "u2"},
                                       {VoiceScope::Channel, "a", "u1"}};
    EXPECT_EQ(queue, expected);
}
