#pragma once

#include "realtime/signalr/HubMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace parlino::signalr {

// The JSON hub protocol's framing: each record is one JSON object followed by 0x1E. A transport
// message may carry several records, and a record may arrive split over several messages, so the
// decoder keeps the unterminated tail between calls.
class HubProtocol
{
public:
    static constexpr char kRecordSeparator = '\x1e';
    static constexpr qsizetype kDefaultMaxMessageBytes = 1024 * 1024;

    struct Decoded
    {
        std::optional<HandshakeResponse> handshake;
        std::vector<HubMessage> messages;
        // Set when the input broke the protocol. Messages decoded before the fault are kept;
        // the decoder refuses everything after it.
        QString error;

        bool failed() const { return !error.isEmpty(); }
    };

    explicit HubProtocol(qsizetype maxMessageBytes = kDefaultMaxMessageBytes);

    static QByteArray handshakeRequest();
    static QByteArray encode(const HubMessage& message);

    // Starts over for a new transport; the next record must be the handshake response.
    void expectHandshake();
    Decoded feed(QByteArrayView data);

    qsizetype bufferedBytes() const { return m_buffer.size(); }
    qsizetype maxMessageBytes() const { return m_maxMessageBytes; }

private:
    bool decodeRecord(QByteArrayView record, Decoded& out);
    bool decodeHandshake(QByteArrayView record, Decoded& out);

    qsizetype m_maxMessageBytes;
    QByteArray m_buffer;
    bool m_awaitingHandshake = false;
    QString m_error;
};

} // namespace parlino::signalr
