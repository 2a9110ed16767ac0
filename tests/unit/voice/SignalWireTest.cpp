// The signalling messages on the wire: each case is built, encoded, compared with bytes worked
// out by hand from the protocol's field numbers, and decoded back.

#include "livekit/signal.pb.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

namespace wire = parlino::voice::livekit::wire;

namespace {

// Renders bytes as lowercase hex pairs separated by single spaces, the same form as the hex
// columns below, so an encoded message can be compared with a table entry as text.
std::string hexOf(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex(' ').toStdString();
}

// Inverse of hexOf. QByteArray::fromHex skips the spaces, so the table strings can go straight to
// the parser.
std::string bytesOf(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex)).toStdString();
}

// One request row. build fills a default message, kind is the oneof case that decoding the hex
// must report, and hex is the exact serialization expected.
struct RequestCase
{
    const char* name;
    std::function<void(wire::SignalRequest&)> build;
    wire::SignalRequest::MessageCase kind;
    const char* hex;
};

// Same shape as RequestCase, for the messages the server sends.
struct ResponseCase
{
    const char* name;
    std::function<void(wire::SignalResponse&)> build;
    wire::SignalResponse::MessageCase kind;
    const char* hex;
};

// Fills both fields of an offer or answer body. Rows that share this helper differ only in which
// oneof field holds the description.
void describe(wire::SessionDescription* d, const char* type, const char* sdp)
{
    d->set_type(type);
    d->set_sdp(sdp);
}

// Serialization writes fields in field-number order, not in the order a lambda sets them. Rows
// that set several fields therefore pin that order too, and a wrong field number in the schema
// changes the expected hex of the rows that use it.
const RequestCase kRequests[] = {
    {"offer", [](auto& r) { describe(r.mutable_offer(), "o", "s"); }, wire::SignalRequest::kOffer,
     "0a 06 0a 01 6f 12 01 73"},
    {"answer", [](auto& r) { describe(r.mutable_answer(), "a", "s"); },
     wire::SignalRequest::kAnswer, "12 06 0a 01 61 12 01 73"},
    {"trickle",
     [](auto& r) {
         r.mutable_trickle()->set_candidateinit("c");
         r.mutable_trickle()->set_target(wire::SUBSCRIBER);
     },
     wire::SignalRequest::kTrickle, "1a 05 0a 01 63 10 01"},
    {"add_track",
     [](auto& r) {
         r.mutable_add_track()->set_cid("c");
         r.mutable_add_track()->set_source(wire::MICROPHONE);
     },
     wire::SignalRequest::kAddTrack, "22 05 0a 01 63 40 02"},
    {"add_track name and no-dtx feature",
     [](auto& r) {
         r.mutable_add_track()->set_name("m");
         r.mutable_add_track()->set_disable_dtx(true);
         r.mutable_add_track()->add_audio_features(wire::TF_NO_DTX);
     },
     wire::SignalRequest::kAddTrack, "22 09 12 01 6d 38 01 8a 01 01 01"},
    {"mute",
     [](auto& r) {
         r.mutable_mute()->set_sid("T");
         r.mutable_mute()->set_muted(true);
     },
     wire::SignalRequest::kMute, "2a 05 0a 01 54 10 01"},
    {"subscription",
     [](auto& r) {
         r.mutable_subscription()->add_track_sids("t");
         r.mutable_subscription()->set_subscribe(true);
     },
     wire::SignalRequest::kSubscription, "32 05 0a 01 74 10 01"},
    {"leave", [](auto& r) { r.mutable_leave()->set_reason(wire::CLIENT_INITIATED); },
     wire::SignalRequest::kLeave, "42 02 10 01"},
    {"sync_state", [](auto& r) { describe(r.mutable_sync_state()->mutable_answer(), "a", ""); },
     wire::SignalRequest::kSyncState, "62 05 0a 03 0a 01 61"},
    {"ping", [](auto& r) { r.set_ping(5); }, wire::SignalRequest::kPing, "70 05"},
    {"ping_req",
     [](auto& r) {
         r.mutable_ping_req()->set_timestamp(1);
         r.mutable_ping_req()->set_rtt(2);
     },
     wire::SignalRequest::kPingReq, "82 01 04 08 01 10 02"},
};

// Server messages. Some rows share an outer type but pin different nested fields: there are two
// join rows and two update rows.
const ResponseCase kResponses[] = {
    {"join",
     [](auto& r) {
         r.mutable_join()->set_ping_timeout(15);
         r.mutable_join()->set_ping_interval(5);
     },
     wire::SignalResponse::kJoin, "0a 04 50 0f 58 05"},
    {"join participant", [](auto& r) { r.mutable_join()->mutable_participant()->set_sid("p"); },
     wire::SignalResponse::kJoin, "0a 05 12 03 0a 01 70"},
    {"answer", [](auto& r) { describe(r.mutable_answer(), "a", "s"); },
     wire::SignalResponse::kAnswer, "12 06 0a 01 61 12 01 73"},
    {"offer", [](auto& r) { describe(r.mutable_offer(), "o", "s"); }, wire::SignalResponse::kOffer,
     "1a 06 0a 01 6f 12 01 73"},
    {"trickle", [](auto& r) { r.mutable_trickle()->set_candidateinit("c"); },
     wire::SignalResponse::kTrickle, "22 03 0a 01 63"},
    {"update",
     [](auto& r) {
         // add_participants appends a new element and returns it, so the following setters fill
         // that one participant.
         auto* p = r.mutable_update()->add_participants();
         p->set_sid("p");
         p->set_identity("u");
     },
     wire::SignalResponse::kUpdate, "2a 08 0a 06 0a 01 70 12 01 75"},
    {"participant name and microphone track",
     [](auto& r) {
         auto* p = r.mutable_update()->add_participants();
         p->set_name("n");
         p->add_tracks()->set_source(wire::MICROPHONE);
     },
     wire::SignalResponse::kUpdate, "2a 09 0a 07 22 02 48 02 4a 01 6e"},
    {"track_published",
     [](auto& r) {
         r.mutable_track_published()->set_cid("c");
         r.mutable_track_published()->mutable_track()->set_sid("t");
     },
     wire::SignalResponse::kTrackPublished, "32 08 0a 01 63 12 03 0a 01 74"},
    {"leave", [](auto& r) { r.mutable_leave()->set_action(wire::LeaveRequest::RESUME); },
     wire::SignalResponse::kLeave, "42 02 18 01"},
    {"mute",
     [](auto& r) {
         r.mutable_mute()->set_sid("t");
         r.mutable_mute()->set_muted(true);
     },
     wire::SignalResponse::kMute, "4a 05 0a 01 74 10 01"},
    {"speakers_changed",
     [](auto& r) {
         auto* s = r.mutable_speakers_changed()->add_speakers();
         s->set_sid("p");
         s->set_active(true);
     },
     wire::SignalResponse::kSpeakersChanged, "52 07 0a 05 0a 01 70 18 01"},
    {"connection_quality",
     [](auto& r) {
         auto* q = r.mutable_connection_quality()->add_updates();
         q->set_participant_sid("p");
         q->set_quality(wire::EXCELLENT);
     },
     wire::SignalResponse::kConnectionQuality, "62 07 0a 05 0a 01 70 10 02"},
    {"refresh_token", [](auto& r) { r.set_refresh_token("k"); },
     wire::SignalResponse::kRefreshToken, "82 01 01 6b"},
    {"track_unpublished", [](auto& r) { r.mutable_track_unpublished()->set_track_sid("t"); },
     wire::SignalResponse::kTrackUnpublished, "8a 01 03 0a 01 74"},
    {"pong", [](auto& r) { r.set_pong(9); }, wire::SignalResponse::kPong, "90 01 09"},
    {"reconnect", [](auto& r) { r.mutable_reconnect()->set_last_message_seq(3); },
     wire::SignalResponse::kReconnect, "9a 01 02 20 03"},
    {"pong_resp",
     [](auto& r) {
         r.mutable_pong_resp()->set_last_ping_timestamp(7);
         r.mutable_pong_resp()->set_timestamp(8);
     },
     wire::SignalResponse::kPongResp, "a2 01 04 08 07 10 08"},
};

// Checks both directions for each row. Encoding must match the hand-worked hex. Parsing that hex
// must then select the expected case and re-encode to the same bytes, so an encoder and decoder
// that agree only with each other still fail.
TEST(SignalWireTest, RequestsEncodeWithTheProtocolFieldNumbersAndDecodeBack)
{
    for (const auto& c : kRequests) {
        SCOPED_TRACE(c.name);
        wire::SignalRequest request;
        c.build(request);
        const std::string encoded = request.SerializeAsString();
        EXPECT_EQ(hexOf(encoded), c.hex);

        wire::SignalRequest decoded;
        // Parsing the hand-written bytes rather than the encoded string keeps the decode check
        // independent of the encoder.
        ASSERT_TRUE(decoded.ParseFromString(bytesOf(c.hex)));
        EXPECT_EQ(decoded.message_case(), c.kind);
        EXPECT_EQ(decoded.SerializeAsString(), encoded);
    }
}

// Mirrors the request test for SignalResponse. Here the re-encoded decode is compared with the
// built message's bytes instead of with the encoded copy.
TEST(SignalWireTest, ResponsesDecodeFromTheProtocolFieldNumbersAndEncodeBack)
{
    for (const auto& c : kResponses) {
        SCOPED_TRACE(c.name);
        wire::SignalResponse expected;
        c.build(expected);
        EXPECT_EQ(hexOf(expected.SerializeAsString()), c.hex);

        wire::SignalResponse decoded;
        ASSERT_TRUE(decoded.ParseFromString(bytesOf(c.hex)));
        EXPECT_EQ(decoded.message_case(), c.kind);
        EXPECT_EQ(decoded.SerializeAsString(), expected.SerializeAsString());
    }
}

TEST(SignalWireTest, FieldsThisClientDoesNotKnowSurviveARoundTrip)
{
    // A join response with ping_interval, then field 14 (enabled publish codecs) we do not model.
    const std::string bytes = bytesOf("0a 07 58 05 72 03 0a 01 78");
    wire::SignalResponse decoded;
    ASSERT_TRUE(decoded.ParseFromString(bytes));
    ASSERT_EQ(decoded.message_case(), wire::SignalResponse::kJoin);
    EXPECT_EQ(decoded.join().ping_interval(), 5);
    // Equal bytes after re-encoding show that the parser kept the unmodelled field as unknown data
    // and wrote it back where it was.
    EXPECT_EQ(decoded.SerializeAsString(), bytes);
}

TEST(SignalWireTest, TruncatedMessagesAreRejected)
{
    wire::SignalResponse decoded;
    // Each input ends before a length or field it starts is complete, and ParseFromString must
    // return false rather than accept a partial message.
    EXPECT_FALSE(decoded.ParseFromString(bytesOf("0a 07 72 03")));
    EXPECT_FALSE(decoded.ParseFromString(bytesOf("a2")));
}

} // namespace
