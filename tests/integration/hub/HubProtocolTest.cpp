/*
 * Checks that RecordBuffer cuts a byte stream at the 0x1e separator and hands back only complete
 * records, however the input is chunked. It also checks that the buffer shuts for good once a
 * record grows past kMaxRecordBytes. Each table case feeds its chunks in order to a fresh buffer,
 * then compares the gathered records, the bytes still held and the overflow flag.
 */
#include "hub/HubProtocol.h"

#include <gtest/gtest.h>

namespace {

using ls::hubproto::kMaxRecordBytes;
using ls::hubproto::RecordBuffer;

TEST(RecordBuffer, HandsOutWholeRecordsOnly)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> records;
        // Bytes after the last separator, kept for the next append; for example "ab" then "c\x1ed"
        // gives "abc" and leaves "d", so 1.
        qsizetype pending;
    };
    const Case cases[] = {
        {"one record", {"a\x1e"}, {"a"}, 0},
        {"two in one chunk",
         {"a\x1e"
          "bc\x1e"},
         {"a", "bc"},
         0},
        {"split record",
         {"ab", "c\x1e"
                "d"},
         {"abc"},
         1},
        {"separator alone", {"ab", "\x1e"}, {"ab"}, 0},
        {"empty records kept", {"\x1e\x1e"}, {"", ""}, 0},
        {"nothing complete", {"abc", "def"}, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBuffer buffer;
        QList<QByteArray> records;
        for (const QByteArray& chunk : c.chunks)
            records += buffer.append(chunk);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(buffer.pendingBytes(), c.pending);
        EXPECT_FALSE(buffer.overflowed());
    }
}

TEST(RecordBuffer, RefusesRecordsOverTheLimit)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> chunks;
        bool overflow;
    };
    // Exactly kMaxRecordBytes long, so it is the largest record still accepted; one more byte
    // crosses the limit.
    const QByteArray atLimit(kMaxRecordBytes, 'x');
    const Case cases[] = {
        {"record at the limit", {atLimit + '\x1e'}, false},
        {"record at the limit in pieces", {atLimit.left(10), atLimit.mid(10), "\x1e"}, false},
        {"complete record over the limit", {atLimit + "y\x1e"}, true},
        {"pending record over the limit", {atLimit, "y"}, true},
        {"small record after a long one", {"a\x1e" + atLimit + "y\x1e"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBuffer buffer;
        QList<QByteArray> records;
        for (const QByteArray& chunk : c.chunks)
            records += buffer.append(chunk);
        EXPECT_EQ(buffer.overflowed(), c.overflow);
        if (c.overflow) {
            // On overflow the held bytes are dropped, and even a complete small record appended
            // later yields nothing.
            EXPECT_EQ(buffer.pendingBytes(), 0);
            EXPECT_TRUE(buffer.append("z\x1e").isEmpty()) << "an overflowed buffer stays shut";
        } else {
            EXPECT_EQ(records, QList<QByteArray>{atLimit});
        }
    }
}

} // namespace
