#pragma once

// Named one-shot timers: starting a name again replaces its pending timer. The router uses them
// for typing expiry; tests put a hand-driven clock in their place.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace parlino::realtime {

class EventTimers
{
public:
    virtual ~EventTimers() = default;
    virtual void start(const QString& key, int delayMs, std::function<void()> fire) = 0;
    virtual void cancel(const QString& key) = 0;
    virtual bool isPending(const QString& key) const = 0;
};

class QtEventTimers : public EventTimers
{
public:
    QtEventTimers();
    ~QtEventTimers() override;

    void start(const QString& key, int delayMs, std::function<void()> fire) override;
    void cancel(const QString& key) override;
    bool isPending(const QString& key) const override { return m_timers.contains(key); }

private:
    QHash<QString, QTimer*> m_timers;
};

} // namespace parlino::realtime
