#pragma once

#include <QCoreApplication>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <memory>
#include <utility>

namespace parlino::service {

// Deletes an awaited reply on the next event-loop turn: an aborted reply resumes the coroutine
// waiting for it from inside abort(), and must outlive that call.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The replies an owner is waiting for. close() aborts them, so every coroutine awaiting one
// resumes with a network failure and runs to its end instead of staying suspended after the
// owner is gone; from then on the owner starts no new request.
class ReplyTracker
{
public:
    bool closed() const { return m_closed; }
    void add(QNetworkReply* reply) { m_replies.append(QPointer<QNetworkReply>(reply)); }
    void remove(QNetworkReply* reply)
    {
        m_replies.removeIf([reply](const QPointer<QNetworkReply>& p) { return !p || p == reply; });
    }
    void close()
    {
        m_closed = true;
        // Aborting resumes coroutines that may finish other tracked replies; work on a copy.
        const QList<QPointer<QNetworkReply>> replies = std::exchange(m_replies, {});
        for (const QPointer<QNetworkReply>& reply : replies) {
            if (!reply)
                continue;
            reply->abort();
            // A resumption queued to the reply would be dropped with it; deliver it now.
            if (reply)
                QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
        }
    }

private:
    QList<QPointer<QNetworkReply>> m_replies;
    bool m_closed = false;
};

} // namespace parlino::service
