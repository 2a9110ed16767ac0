/*
 * Stands in for realtime::HubLink with a state machine the test drives. start() goes Disconnected,
 * Connecting, then Connected after one event-loop turn and an access token, or back to
 * Disconnected when startErrors has an entry. invoke() queues a Pending that pairs a HubWaiter
 * with its method, and completes it on a zero timer, or through release() while hold is set.
 * drop(), reconnect() and giveUp() set the state and emit the lifecycle signals directly; stop()
 * and drop() fail every queued invocation.
 */
#pragma once

#include "realtime/HubLink.h"
#include "realtime/signalr/HubWaiter.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>

namespace parlino::test {

// A scripted hub connection. It records every invocation as "Method id" and completes it on the
// next turn of the event loop, or, while `hold` is set, only when the test releases it. Like the
// real client it fails pending invocations when it stops or loses the connection.
class FakeHubLink : public realtime::HubLink
{
public:
    explicit FakeHubLink(Settings given)
        : settings(std::move(given))
    {}

    Settings settings;
    // One entry per accepted invoke, e.g. invoke("JoinChannel", ["c1"]) records "JoinChannel c1";
    // a first argument that is not a string adds an empty word.
    QStringList calls;
    // Token each start obtained, empty when the factory gave none, including starts that then fail
    // through startErrors.
    QStringList tokens;
    // Counts every start past the state check, failed or not, and numbers the connection id.
    int starts = 0;
    bool hold = false;
    // Errors the next starts answer with, in order; afterwards starts succeed.
    std::deque<signalr::HubError> startErrors;
    // Methods whose invocations fail.
    QSet<QString> failing;
    // Runs when an invocation goes out (e.g. to move a fake clock).
    std::function<void(const QString& method)> onInvoke;

    State state() const override { return m_state; }

    QCoro::Task<signalr::HubResult<QString>> start() override
    {
        if (m_state != State::Disconnected)
            co_return signalr::HubError{QStringLiteral("not disconnected")};
        // The object may be destroyed while the coroutine is suspended, so self is checked after
        // each resume.
        QPointer self(this);
        ++starts;
        m_state = State::Connecting;
        // Like a real negotiation, a start always takes a turn of the event loop.
        {
            signalr::HubWaiter turn;
            // The timer is tied to turn, so it cannot fire once the waiter leaves this scope.
            QTimer::singleShot(0, &turn, [&turn] { turn.settle(QJsonValue()); });
            co_await turn.wait();
        }
        // stop() during the wait sets Disconnected, so any state but Connecting means the start
        // was cancelled.
        if (!self || m_state != State::Connecting)
            co_return signalr::HubError{QStringLiteral("stopped while starting")};
        const auto token = co_await settings.accessTokenFactory();
        if (!self || m_state != State::Connecting)
            co_return signalr::HubError{QStringLiteral("stopped while starting")};
        // Recorded before startErrors is consulted, so failing starts log their token too.
        tokens << token.value_or(QString());
        if (!startErrors.empty()) {
            const signalr::HubError error = startErrors.front();
            startErrors.pop_front();
            // A failed start returns to Disconnected so the next start is accepted.
            m_state = State::Disconnected;
            co_return error;
        }
        m_state = State::Connected;
        // E.g. one failing start followed by a successful one gives starts 2 and "connection-2".
        co_return QStringLiteral("connection-%1").arg(starts);
    }

    void stop() override
    {
        if (m_state == State::Disconnected)
            return;
        // Only a link that had connected reports closed; stopping mid-start emits nothing, and the
        // start coroutine returns its own error instead.
        const bool established = m_state == State::Connected || m_state == State::Reconnecting;
        m_state = State::Disconnected;
        // Pending invocations fail before closed is emitted, so handlers of closed find none
        // outstanding.
        failPending(QStringLiteral("the connection was stopped"));
        if (established)
            emit closed(QString());
    }

    QCoro::Task<signalr::HubResult<QJsonValue>> invoke(QString method,
                                                       QJsonArray arguments) override
    {
        // Also rejects calls while Reconnecting, so nothing is recorded between drop() and
        // reconnect().
        if (m_state != State::Connected)
            co_return signalr::HubError{QStringLiteral("not connected")};
        calls << (arguments.isEmpty() ? method : method + u' ' + arguments.at(0).toString());
        if (onInvoke)
            onInvoke(method);
        // The coroutine frame owns the waiter and m_pending holds only a QPointer, so entries of a
        // destroyed call read as null and are skipped.
        auto waiter = std::make_unique<signalr::HubWaiter>();
        m_pending.push_back({waiter.get(), method});
        // The timer is tied to the waiter; settle() searches by pointer because release() may
        // already have completed this entry.
        if (!hold)
            QTimer::singleShot(0, waiter.get(), [self = QPointer(this), w = waiter.get()] {
                if (self)
                    self->settle(w);
            });
        co_return co_await waiter->wait();
    }

    void on(const QString& eventName, Handler handler) override
    {
        // Names are lowercased here and in deliver(), so matching ignores case; several handlers
        // for one name run in registration order.
        m_handlers[eventName.toLower()].push_back(std::move(handler));
    }

    // Completes the oldest held invocations.
    void release(int count = 1)
    {
        // An entry whose waiter is gone still uses up one of count.
        while (count-- > 0 && !m_pending.empty()) {
            const Pending oldest = m_pending.front();
            m_pending.pop_front();
            if (oldest.waiter)
                complete(oldest);
        }
    }
    std::size_t pending() const { return m_pending.size(); }

    void deliver(const QString& eventName, const QJsonArray& arguments)
    {
        for (const Handler& handler : m_handlers.value(eventName.toLower()))
            handler(arguments);
    }
    void drop()
    {
        // No state check: any state becomes Reconnecting.
        m_state = State::Reconnecting;
        failPending(QStringLiteral("the connection was lost"));
        emit reconnecting(QStringLiteral("the connection was lost"));
    }
    void reconnect()
    {
        m_state = State::Connected;
        emit reconnected(QStringLiteral("connection-again"));
    }
    void giveUp()
    {
        // Pending invocations are left alone here; drop() is what fails them.
        m_state = State::Disconnected;
        emit closed(QStringLiteral("out of reconnection attempts"));
    }

private:
    struct Pending
    {
        QPointer<signalr::HubWaiter> waiter;
        QString method;
    };

    void settle(signalr::HubWaiter* waiter)
    {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const Pending& p) { return p.waiter == waiter; });
        if (it == m_pending.end())
            return;
        const Pending pending = *it;
        m_pending.erase(it);
        complete(pending);
    }
    void complete(const Pending& pending)
    {
        // A method in failing fails with "<method> refused", e.g. "JoinServer refused"; every
        // other settles with a null value.
        if (failing.contains(pending.method))
            pending.waiter->fail(pending.method + QStringLiteral(" refused"));
        else
            pending.waiter->settle(QJsonValue());
    }
    void failPending(const QString& error)
    {
        // The queue is emptied before any waiter fails, so an invoke issued by code resumed from a
        // failure goes into the fresh queue, not the one being walked.
        auto pending = std::exchange(m_pending, {});
        for (const Pending& p : pending) {
            if (p.waiter)
                p.waiter->fail(error);
        }
    }

    State m_state = State::Disconnected;
    std::deque<Pending> m_pending;
    QHash<QString, std::vector<Handler>> m_handlers;
};

} // namespace parlino::test
