/*
 * Serves icon requests by drawing one named element of an SVG sprite and tinting it. The sprite is
 * loaded once from the asset store when the provider is built. If the sprite is missing, is
 * invalid or lacks the element, the result is a transparent image of the target size.
 */
#include "host/IconImageProvider.h"

#include "host/AssetStore.h"

#include <QPainter>
#include <QUrlQuery>

namespace parlino::host {

IconImageProvider::IconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
    if (auto asset = AssetStore::serve(QStringLiteral("icons.svg")))
        m_sprite = std::make_unique<QSvgRenderer>(asset->bytes);
}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Everything before the first '?' is the element id and the rest is read as a query, so
    // "mic?color=red" draws element mic in red.
    const qsizetype q = id.indexOf(u'?');
    const QString name = q < 0 ? id : id.left(q);
    const QUrlQuery query(q < 0 ? QString() : id.mid(q + 1));
    QColor color(query.queryItemValue(QStringLiteral("color")));
    if (!color.isValid())
        color = Qt::white;

    // A requested size that is absent, invalid or of zero area falls back to 24×24.
    const QSize target =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_sprite && m_sprite->isValid() && m_sprite->elementExists(name)) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        m_sprite->render(&painter, name, QRectF(QPointF(0, 0), target));
        // The sprite is drawn white; tint it to the asked colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // With SourceIn the fill keeps only the alpha the sprite drew, so pixels outside the icon
        // stay transparent.
        painter.fillRect(image.rect(), color);
    }
    // The size actually used is reported back when the engine asks for it.
    if (size)
        *size = target;
    return image;
}

} // namespace parlino::host
