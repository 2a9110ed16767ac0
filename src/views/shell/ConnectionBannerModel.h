#pragma once

// The banner over the workspace while the live connection is not up: what it says, and the manual
// reconnect with its busy state.

#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ConnectionBannerModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "sync" while reconnecting, "offline" while disconnected or failed.
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)

public:
    explicit ConnectionBannerModel(QObject* parent = nullptr);
    explicit ConnectionBannerModel(ViewContext& context, QObject* parent = nullptr);

    bool shown() const;
    QString note() const;
    QString title() const;
    QString body() const;
    QString buttonText() const;
    bool buttonEnabled() const;
    bool manualAttempt() const { return m_manualAttempt; }

    // Restarts the hub; ignored while a connection attempt is already under way.
    Q_INVOKABLE void reconnect();

signals:
    void changed();

protected:
    void contextReady() override;
    void retranslate() override { emit changed(); }

private:
    QString status() const;
    bool connecting() const;
    void onStatusChanged();
    void setManualAttempt(bool running);

    bool m_manualAttempt = false;
    // Bumped per manual attempt, so only the latest one clears the flag when it ends.
    int m_attempt = 0;
};

} // namespace parlino::views
