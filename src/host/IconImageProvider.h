#pragma once

#include <QQuickImageProvider>
#include <QSvgRenderer>
#include <memory>

namespace parlino::host {

// Renders one icon of the compiled-in sprite: image://icon/<name>?color=<#rrggbb>.
class IconImageProvider : public QQuickImageProvider
{
public:
    IconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::unique_ptr<QSvgRenderer> m_sprite;
};

} // namespace parlino::host
