#pragma once

// The `parlino:` links this process was started with and those later starts hand over. Other
// arguments (options, the program path) are never taken for links.

#include <QObject>
#include <QStringList>

namespace parlino::host {

class DeepLinkSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static QStringList linksIn(const QStringList& arguments);

    void setStartArguments(const QStringList& arguments);
    // The start links, once: an interface rebuilt later must not act on them a second time.
    QStringList takeStartLinks();
    // Arguments of a later start; their links, if any, become one new-link event.
    void deliver(const QStringList& arguments);

signals:
    void linksOpened(const QStringList& links);

private:
    QStringList m_startLinks;
};

} // namespace parlino::host
