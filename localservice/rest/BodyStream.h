#pragma once

#include "core/ApiError.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QHttpServerResponder;
class QTcpSocket;

namespace ls {

// Faults a test asks for in the middle of a body.
struct BodyFaults
{
    qint64 cutAfterBytes = -1;   // close the connection after this many body bytes
    qint64 stallAfterBytes = -1; // after this many body bytes send nothing for stallMs
    int stallMs = 0;
    // Announce no length: the body ends when the connection closes.
    bool withoutLength = false;
    // Pause this long between pieces of the body (a slow link).
    int pieceDelayMs = 0;

    bool any() const
    {
        return cutAfterBytes >= 0 || stallAfterBytes >= 0 || withoutLength || pieceDelayMs > 0;
    }
};

// Bytes [offset, offset + length) of a body.
using BodySource = std::function<QByteArray(qint64 offset, qint64 length)>;

// Writes one answer whose body is produced piece by piece as the connection drains, so an
// object of any size costs a few hundred KiB at most. Lives as long as the connection or the
// body, whichever ends first.
class BodyStream : public QObject
{
    Q_OBJECT
public:
    // Status and headers from `head`; the body of `size` bytes from `source`.
    static void start(QHttpServerResponder&& responder, const Reply& head, qint64 size,
                      BodySource source, BodyFaults faults = {});

private:
    BodyStream(std::unique_ptr<QHttpServerResponder> responder, qint64 size, BodySource source,
               BodyFaults faults);
    ~BodyStream() override;
    void pump();

    std::unique_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
    qint64 m_size = 0;
    qint64 m_offset = 0;
    BodySource m_source;
    BodyFaults m_faults;
    bool m_stalled = false;
    bool m_pausing = false;
    bool m_finished = false;
};

} // namespace ls
