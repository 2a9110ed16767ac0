#include "views/composer/PendingImages.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <algorithm>

namespace parlino::views {

namespace {

QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString>& held()
{
    static QHash<QString, QString> paths;
    return paths;
}

} // namespace

PendingImages::PendingImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{}

void PendingImages::hold(const QString& id, const QString& path)
{
    QMutexLocker guard(&lock());
    held().insert(id, path);
}

void PendingImages::release(const QString& id)
{
    QMutexLocker guard(&lock());
    held().remove(id);
}

QImage PendingImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QString path;
    {
        QMutexLocker guard(&lock());
        path = held().value(id);
    }
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Decoded small: a 25 MiB photo needs no more than a thumbnail here.
    QSize target = reader.size();
    const int edge = requestedSize.isValid()
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : kMaxEdge;
    if (target.isValid() && (target.width() > edge || target.height() > edge))
        reader.setScaledSize(target.scaled(edge, edge, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (size)
        *size = image.size();
    return image;
}

} // namespace parlino::views
