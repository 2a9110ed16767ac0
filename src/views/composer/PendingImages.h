#pragma once

// Previews of pictures waiting in the composer, served to QML as image://pending/<id>. Only the
// ids the composer holds resolve, so a view can never name an arbitrary file.

#include <QQuickImageProvider>
#include <QString>

namespace parlino::views {

class PendingImages : public QQuickImageProvider
{
public:
    static constexpr int kMaxEdge = 256;

    PendingImages();

    static void hold(const QString& id, const QString& path);
    static void release(const QString& id);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace parlino::views
