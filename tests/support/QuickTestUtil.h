#pragma once

#include <QQuickItem>
#include <QString>

namespace parlino::test {

// The first item named `objectName` in the visual tree under `root`, depth first.
inline QQuickItem* findItem(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

// Visible on screen: the item and every ancestor.
inline bool shown(QQuickItem* item)
{
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        if (!it->isVisible())
            return false;
    }
    return item != nullptr;
}

} // namespace parlino::test
