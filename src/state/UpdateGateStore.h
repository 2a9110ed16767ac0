#pragma once

// What the startup update gate shows; the stage shows the gate whenever the phase is not idle.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct UpdateGate
{
    enum class Phase { Checking, Downloading, Error, Idle };
    Phase phase = Phase::Idle;
    std::optional<QString> version;
    QString detail;
    std::optional<double> progress; // 0..1; none while unknown
    qint64 downloadedBytes = 0;
    std::optional<qint64> totalBytes;

    friend bool operator==(const UpdateGate&, const UpdateGate&) = default;
};

class UpdateGateStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("UpdateGateStore is created once by the application")

public:
    using QObject::QObject;

    const UpdateGate& gate() const { return m_gate; }
    void setGate(const UpdateGate& gate);
    // Idle, every other field back to its start.
    void close() { setGate({}); }

signals:
    void changed();

private:
    UpdateGate m_gate;
};

} // namespace parlino::state
