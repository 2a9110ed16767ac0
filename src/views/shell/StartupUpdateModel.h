#pragma once

// The startup update screen: whether it covers the stage, and what it says in each phase.

#include "state/UpdateGateStore.h"
#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class StartupUpdateModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // checking, downloading, error or idle
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString meta READ meta NOTIFY changed)
    // The bar's width in percent, at least 8; -1 while the progress is unknown.
    Q_PROPERTY(int barPercent READ barPercent NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)

public:
    explicit StartupUpdateModel(QObject* parent = nullptr);
    explicit StartupUpdateModel(ViewContext& context, QObject* parent = nullptr);

    bool shown() const;
    QString phase() const;
    QString title() const;
    QString detail() const;
    QString meta() const;
    int barPercent() const;
    bool canRetry() const;
    bool canSkip() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void skip();

signals:
    void changed();

protected:
    void contextReady() override;
    void retranslate() override { emit changed(); }

private:
    state::UpdateGate current() const;
};

} // namespace parlino::views
