#pragma once

#include <QDateTime>

namespace ls {

// Wall time with an offset that tests move forward, so expiries can be reached without waiting.
class Clock
{
public:
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs); }
    qint64 nowSeconds() const { return now().toSecsSinceEpoch(); }
    void advance(qint64 seconds) { m_offsetMs += seconds * 1000; }
    void reset() { m_offsetMs = 0; }
    static QString iso(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }
    QString nowIso() const { return iso(now()); }

private:
    qint64 m_offsetMs = 0;
};

} // namespace ls
