#include "rest/BodyStream.h"

#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

namespace ls {

namespace {
constexpr qint64 kChunk = 64 * 1024;
// More than this waiting in the socket and the next piece waits for it to drain.
constexpr qint64 kHighWater = 256 * 1024;
} // namespace

void BodyStream::start(QHttpServerResponder&& responder, const Reply& head, qint64 size,
                       BodySource source, BodyFaults faults)
{
    auto held = std::make_unique<QHttpServerResponder>(std::move(responder));
    held->writeStatusLine(QHttpServerResponder::StatusCode(head.status));
    if (!head.contentType.isEmpty())
        held->writeHeader("Content-Type", head.contentType);
    for (const auto& [name, value] : head.headers)
        held->writeHeader(name, value);
    if (faults.withoutLength)
        held->writeHeader("Connection", "close");
    else
        held->writeHeader("Content-Length", QByteArray::number(size));
    // Ends the header block: a stall or a cut before the first byte still sends the headers.
    held->writeBody(QByteArray());
    // The socket owns the stream: a closed connection ends it.
    auto* stream = new BodyStream(std::move(held), size, std::move(source), faults);
    stream->pump();
}

BodyStream::BodyStream(std::unique_ptr<QHttpServerResponder> responder, qint64 size,
                       BodySource source, BodyFaults faults)
    : QObject(responder->socket())
    , m_responder(std::move(responder))
    , m_socket(m_responder->socket())
    , m_size(size)
    , m_source(std::move(source))
    , m_faults(faults)
{
    connect(m_socket, &QTcpSocket::bytesWritten, this, &BodyStream::pump);
}

BodyStream::~BodyStream() = default;

void BodyStream::pump()
{
    if (m_finished || m_pausing || !m_socket ||
        m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_offset < m_size && m_socket->bytesToWrite() < kHighWater) {
        if (m_offset == m_faults.cutAfterBytes) {
            m_finished = true;
            m_socket->disconnectFromHost();
            deleteLater();
            return;
        }
        if (m_offset == m_faults.stallAfterBytes && !m_stalled) {
            m_stalled = true;
            m_pausing = true;
            QTimer::singleShot(m_faults.stallMs, this, [this] {
                m_pausing = false;
                pump();
            });
            return;
        }
        qint64 length = std::min(kChunk, m_size - m_offset);
        for (const qint64 fault : {m_faults.cutAfterBytes, m_faults.stallAfterBytes}) {
            if (fault > m_offset)
                length = std::min(length, fault - m_offset);
        }
        m_responder->writeBody(m_source(m_offset, length));
        m_offset += length;
        if (m_faults.pieceDelayMs > 0 && m_offset < m_size) {
            m_pausing = true;
            QTimer::singleShot(m_faults.pieceDelayMs, this, [this] {
                m_pausing = false;
                pump();
            });
            return;
        }
    }
    if (m_offset >= m_size) {
        m_finished = true;
        // Without a length the close is what ends the body; written data goes out first.
        if (m_faults.withoutLength)
            m_socket->disconnectFromHost();
        deleteLater();
    }
}

} // namespace ls
