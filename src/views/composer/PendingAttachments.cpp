#include "views/composer/PendingAttachments.h"

#include "views/composer/PendingImages.h"
#include "views/timeline/TimelineModel.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <algorithm>

namespace parlino::views {

QString uploadContentType(const QString& fileName, const QString& ownType)
{
    if (!ownType.isEmpty())
        return ownType;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"pdf")
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

PendingAttachments::PendingAttachments(QObject* parent)
    : QAbstractListModel(parent)
{}

PendingAttachments::~PendingAttachments()
{
    for (const PendingAttachment& item : m_items)
        PendingImages::release(item.id);
}

QList<PendingAttachment> PendingAttachments::describe(const QList<QUrl>& files)
{
    static const QMimeDatabase types;
    QList<PendingAttachment> described;
    for (const QUrl& url : files) {
        PendingAttachment item;
        item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        item.path = url.toLocalFile();
        const QFileInfo info(item.path);
        item.fileName = info.fileName();
        item.size = info.isFile() && info.isReadable() ? info.size() : 0;
        // Only a type the name itself tells counts as the file's own, as a browser gives it.
        const QMimeType type = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        item.type = type.isDefault() ? QString() : type.name();
        item.isImage = item.type.startsWith(QLatin1String("image/"));
        described.append(item);
    }
    return described;
}

int PendingAttachments::add(const QList<PendingAttachment>& files)
{
    int freeSlots = std::max(0, kMaxFiles - int(m_items.size()));
    int refused = 0;
    QList<PendingAttachment> accepted;
    for (const PendingAttachment& file : files) {
        if (file.fileName.trimmed().isEmpty() || file.size <= 0 || file.size > kMaxBytes ||
            freeSlots == 0) {
            ++refused;
            continue;
        }
        --freeSlots;
        accepted.append(file);
    }
    if (!accepted.isEmpty()) {
        const int first = int(m_items.size());
        beginInsertRows({}, first, first + int(accepted.size()) - 1);
        for (PendingAttachment& file : accepted) {
            file.status = PendingAttachment::Status::Pending;
            if (file.isImage)
                PendingImages::hold(file.id, file.path);
            m_items.append(file);
        }
        endInsertRows();
        emit countChanged();
    }
    return refused;
}

void PendingAttachments::remove(const QString& id)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        PendingImages::release(id);
        m_items.removeAt(row);
        endRemoveRows();
        emit countChanged();
        return;
    }
}

void PendingAttachments::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    for (const PendingAttachment& item : m_items)
        PendingImages::release(item.id);
    m_items.clear();
    endResetModel();
    emit countChanged();
}

void PendingAttachments::patch(const QString& id, const PendingAttachment& next)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id) {
            m_items[row] = next;
            emit dataChanged(index(row), index(row));
            return;
        }
    }
}

int PendingAttachments::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PendingAttachments::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PendingAttachment& item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case Qt::DisplayRole:
    case FileNameRole:
        return item.fileName;
    case SizeRole:
        return item.size;
    case SizeTextRole:
        return TimelineModel::sizeText(item.size);
    case IsImageRole:
        return item.isImage;
    case PreviewRole:
        return item.isImage ? QStringLiteral("image://pending/") + item.id : QString();
    case StatusRole:
        switch (item.status) {
        case PendingAttachment::Status::Pending:
            return QStringLiteral("pending");
        case PendingAttachment::Status::Uploading:
            return QStringLiteral("uploading");
        case PendingAttachment::Status::Uploaded:
            return QStringLiteral("uploaded");
        case PendingAttachment::Status::Error:
            return QStringLiteral("error");
        }
        return {};
    case ErrorRole:
        return item.error;
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingAttachments::roleNames() const
{
    return {{IdRole, "id"},           {FileNameRole, "fileName"},
            {SizeRole, "size"},       {SizeTextRole, "sizeText"},
            {IsImageRole, "isImage"}, {PreviewRole, "preview"},
            {StatusRole, "status"},   {ErrorRole, "error"}};
}

} // namespace parlino::views
