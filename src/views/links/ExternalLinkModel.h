#pragma once

// The confirmation in front of every external link: what is waiting, and opening it.

#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ExternalLinkModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    // The link's title, else its host, else the generic heading.
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString host READ host NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)

public:
    explicit ExternalLinkModel(QObject* parent = nullptr);
    explicit ExternalLinkModel(ViewContext& context, QObject* parent = nullptr);

    bool pending() const;
    QString heading() const;
    QString host() const;
    QString url() const;
    bool opening() const { return m_opening; }

    // Opens the link; a failure keeps it waiting and says so in a toast.
    Q_INVOKABLE void open();
    // Forgets the link, unless it is being opened.
    Q_INVOKABLE void cancel();

signals:
    void changed();

protected:
    void contextReady() override;
    void retranslate() override { emit changed(); }

private:
    bool m_opening = false;
};

} // namespace parlino::views
