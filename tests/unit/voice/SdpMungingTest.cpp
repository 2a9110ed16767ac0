/*
 * Runs enableOpusDtx over a table of SDP snippets and compares each result with the expected text
 * exactly, with both CRLF and bare LF line endings. The cases show that an Opus payload type's
 * fmtp line gains usedtx=1 or has usedtx=0 switched on, that a missing fmtp line is inserted right
 * after the Opus rtpmap, and that other codecs' lines pass through untouched.
 */
#include "voice/livekit/SdpMunging.h"

#include <gtest/gtest.h>

using parlino::voice::livekit::enableOpusDtx;

namespace {

// The name labels the case in failure output; expected is the whole SDP after munging.
struct Case
{
    const char* name;
    const char* sdp;
    const char* expected;
};

// In the red case, fmtp 63 lists 111 as its payload but belongs to another codec, so it must stay
// as it is.
const Case kCases[] = {
    {"adds usedtx to existing parameters",
     "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
     "a=fmtp:111 minptime=10;useinbandfec=1\r\n",
     "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
     "a=fmtp:111 minptime=10;useinbandfec=1;usedtx=1\r\n"},
    {"turns an explicit usedtx=0 on", "a=rtpmap:96 opus/48000/2\na=fmtp:96 usedtx=0;stereo=1\n",
     "a=rtpmap:96 opus/48000/2\na=fmtp:96 usedtx=1;stereo=1\n"},
    {"adds parameters where there were none",
     "a=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\n",
     "a=rtpmap:111 opus/48000/2\r\na=fmtp:111 usedtx=1\r\na=rtpmap:0 PCMU/8000\r\n"},
    {"leaves other codecs alone",
     "a=rtpmap:111 opus/48000/2\na=fmtp:111 usedtx=1\na=rtpmap:63 red/48000/2\na=fmtp:63 111/111\n",
     "a=rtpmap:111 opus/48000/2\na=fmtp:111 usedtx=1\na=rtpmap:63 red/48000/2\na=fmtp:63 "
     "111/111\n"},
    {"without opus nothing changes", "m=video 9 UDP/TLS/RTP/SAVPF 96\na=rtpmap:96 VP8/90000\n",
     "m=video 9 UDP/TLS/RTP/SAVPF 96\na=rtpmap:96 VP8/90000\n"},
};

TEST(SdpMungingTest, OpusPayloadTypesGetDtxAndNothingElseChanges)
{
    for (const auto& c : kCases) {
        // Every case runs inside one test, so the trace tags each failure with its case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enableOpusDtx(QString::fromLatin1(c.sdp)).toStdString(), c.expected);
    }
}

} // namespace
