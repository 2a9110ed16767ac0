#pragma once

// A list model over a short keyed list (servers, channels) that keeps its own copy and turns each
// new version of the list into row removals, moves, insertions and changes.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class KeyedRowsModel : public QAbstractListModel
{
    Q_OBJECT
    // Known to QML only as the base of the view models, so that tools see their ancestry.
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    template <typename T, typename IdOf>
    void syncRows(QList<T>& mirror, const QList<T>& target, IdOf idOf)
    {
        if (!hasUniqueIds(mirror, idOf) || !hasUniqueIds(target, idOf)) {
            // Repeated ids cannot be matched row for row.
            beginResetModel();
            mirror = target;
            endResetModel();
            return;
        }
        QSet<QString> kept;
        for (const T& item : target)
            kept.insert(idOf(item));
        for (qsizetype last = mirror.size() - 1; last >= 0; --last) {
            if (kept.contains(idOf(mirror.at(last))))
                continue;
            qsizetype first = last;
            while (first > 0 && !kept.contains(idOf(mirror.at(first - 1))))
                --first;
            beginRemoveRows({}, int(first), int(last));
            mirror.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
        for (qsizetype row = 0; row < target.size(); ++row) {
            const T& wanted = target.at(row);
            const QString id = idOf(wanted);
            if (row >= mirror.size() || idOf(mirror.at(row)) != id) {
                qsizetype from = -1;
                for (qsizetype j = row + 1; j < mirror.size(); ++j) {
                    if (idOf(mirror.at(j)) == id) {
                        from = j;
                        break;
                    }
                }
                if (from < 0) {
                    beginInsertRows({}, int(row), int(row));
                    mirror.insert(row, wanted);
                    endInsertRows();
                    continue;
                }
                beginMoveRows({}, int(from), int(from), {}, int(row));
                mirror.move(from, row);
                endMoveRows();
            }
            if (!(mirror.at(row) == wanted)) {
                mirror[row] = wanted;
                emit dataChanged(index(int(row)), index(int(row)));
            }
        }
    }

private:
    template <typename T, typename IdOf> static bool hasUniqueIds(const QList<T>& items, IdOf idOf)
    {
        QSet<QString> seen;
        for (const T& item : items) {
            const QString id = idOf(item);
            if (seen.contains(id))
                return false;
            seen.insert(id);
        }
        return true;
    }
};

} // namespace parlino::views
