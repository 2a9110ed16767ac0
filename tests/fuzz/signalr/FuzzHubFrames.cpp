/*
 * Checks the hub frame decoder for one fuzz input. The first byte picks whether a handshake comes
 * first and how large the buffer limit is. The rest is cut at 0xFF bytes into transport messages.
 * decodeAll feeds these to a fresh HubProtocol and aborts if output follows a fault, if a
 * handshake answer arrives unasked or twice, or if the buffer grows past the limit. The same bytes
 * are decoded once split and once joined, and both outcomes must match. Each accepted message is
 * then encoded and decoded again, and must return unchanged as exactly one record.
 */
#include "FuzzHubFrames.h"

#include "realtime/signalr/HubProtocol.h"

#include <QByteArray>
#include <QtGlobal>
#include <vector>

using parlino::signalr::HubMessage;
using parlino::signalr::HubProtocol;

namespace {

// What one decoding run yields, gathered across all its frames so the split and joined runs can be
// compared field by field.
struct Outcome
{
    bool handshake = false;
    std::vector<HubMessage> messages;
    bool failed = false;
};

Outcome decodeAll(const std::vector<QByteArrayView>& frames, bool handshakeFirst, qsizetype max)
{
    HubProtocol protocol(max);
    if (handshakeFirst)
        protocol.expectHandshake();
    Outcome outcome;
    for (QByteArrayView frame : frames) {
        HubProtocol::Decoded decoded = protocol.feed(frame);
        // Once a fault has been reported, each later feed must keep reporting failure and give
        // neither messages nor a handshake.
        if (outcome.failed && (!decoded.failed() || !decoded.messages.empty() || decoded.handshake))
            qFatal("the decoder produced output after a fault");
        if (decoded.handshake) {
            if (!handshakeFirst || outcome.handshake)
                qFatal("an unexpected handshake response");
            outcome.handshake = true;
        }
        if (protocol.bufferedBytes() > max)
            qFatal("the decoder holds more than its limit");
        outcome.messages.insert(outcome.messages.end(), decoded.messages.begin(),
                                decoded.messages.end());
        outcome.failed = outcome.failed || decoded.failed();
    }
    return outcome;
}

} // namespace

int parlinoFuzzHubFrames(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool handshakeFirst = data[0] & 1;
    // Bits 1-3 give n from 0 to 7, so the limit is 32 << n bytes. For example, a first byte of
    // 0x07 sets bit 0 (handshake first) and gives n = 3, a limit of 256 bytes.
    const qsizetype max = qsizetype(32) << ((data[0] >> 1) & 7);
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    std::vector<QByteArrayView> frames;
    QByteArray joined;
    qsizetype start = 0;
    // The loop runs up to i == rest.size() so the last frame is pushed even without a trailing
    // 0xFF. Leading, trailing or repeated 0xFF bytes give empty frames: "ab\xff" yields "ab" and
    // "". joined keeps every byte except the separators.
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '\xff') {
            frames.push_back(rest.sliced(start, i - start));
            joined.append(frames.back());
            start = i + 1;
        }
    }

    const Outcome split = decodeAll(frames, handshakeFirst, max);
    // Where the transport cut the stream must not change what comes out of it.
    const Outcome whole = decodeAll({QByteArrayView(joined)}, handshakeFirst, max);
    if (split.failed != whole.failed || split.handshake != whole.handshake ||
        split.messages != whole.messages)
        qFatal("splitting the stream changed the decoded messages");

    // Whatever was accepted encodes back to one record that decodes to the same message.
    for (const HubMessage& message : split.messages) {
        const QByteArray encoded = HubProtocol::encode(message);
        // The encoding must hold the record separator exactly once, and at its end, so one feed
        // gives one message.
        if (encoded.count(HubProtocol::kRecordSeparator) != 1 ||
            !encoded.endsWith(HubProtocol::kRecordSeparator))
            qFatal("an encoded message is not exactly one record");
        // A fresh decoder for each message, so nothing buffered from an earlier message can affect
        // the check.
        HubProtocol again;
        HubProtocol::Decoded decoded = again.feed(encoded);
        if (decoded.failed() || decoded.messages.size() != 1 ||
            !(decoded.messages.front() == message))
            qFatal("a message does not survive encoding: %s", encoded.constData());
    }
    return 0;
}
