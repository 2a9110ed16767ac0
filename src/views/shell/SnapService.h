#pragma once

#include <QObject>
#include <QString>

class QProcess;

namespace parlino::views {

// The local service started for one snapshot, so that views render against real answers. It
// lives as a child of its owner (the snapshot's window) and stops with it.
class SnapService : public QObject
{
    Q_OBJECT
public:
    // Starts the program given by PARLINO_LOCALSERVICE, else the one of this build tree, on a free
    // loopback port with the demo seed, and points the client at it. Nothing when it is missing
    // or does not come up; the reason goes to the log.
    static SnapService* start(QObject* owner);

    ~SnapService() override;

    QString origin() const { return m_origin; }

private:
    explicit SnapService(QObject* owner);

    QProcess* m_process = nullptr;
    QString m_origin;
};

} // namespace parlino::views
