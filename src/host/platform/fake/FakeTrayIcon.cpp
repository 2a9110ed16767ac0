#include "host/platform/fake/FakeTrayIcon.h"

namespace parlino::host {

FakeTrayIcon::FakeTrayIcon(QObject* parent)
    : TrayIcon(parent)
{}

bool FakeTrayIcon::install(const QIcon& icon, const QString& tooltip)
{
    if (failInstall || icon.isNull())
        return false;
    m_installed = true;
    m_tooltip = tooltip;
    return true;
}

} // namespace parlino::host
