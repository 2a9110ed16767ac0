#pragma once

// The files waiting to go with the next message: at most five, each named, not empty and at
// most 25 MiB. Pictures get a preview through the "pending" image provider, never a file address.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

struct PendingAttachment
{
    enum class Status { Pending, Uploading, Uploaded, Error };

    QString id;
    QString path;
    QString fileName;
    qint64 size = 0;
    QString type; // the file's own type, empty when unknown
    bool isImage = false;
    std::optional<QString> objectKey;
    std::optional<QString> publicUrl;
    Status status = Status::Pending;
    QString error;
};

// The type an upload announces: the file's own, else one read from the extension.
QString uploadContentType(const QString& fileName, const QString& ownType);

class PendingAttachments : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PendingAttachments belong to the composer")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr int kMaxFiles = 5;
    static constexpr qint64 kMaxBytes = 26214400;

    enum Role {
        IdRole = Qt::UserRole + 1,
        FileNameRole,
        SizeRole,
        SizeTextRole,
        IsImageRole,
        PreviewRole,
        StatusRole,
        ErrorRole,
    };

    explicit PendingAttachments(QObject* parent = nullptr);
    ~PendingAttachments() override;

    const QList<PendingAttachment>& items() const { return m_items; }
    // Appends what fits; answers how many were refused.
    int add(const QList<PendingAttachment>& files);
    // Reads name, size and type of local files; unreadable ones come back with size 0.
    static QList<PendingAttachment> describe(const QList<QUrl>& files);
    void remove(const QString& id);
    void clear();
    void patch(const QString& id, const PendingAttachment& next);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<PendingAttachment> m_items;
};

} // namespace parlino::views
