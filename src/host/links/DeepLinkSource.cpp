/*
 * Filters argument lists down to deep links with the service's isDeepLink test. Links from the
 * process's own start are stored until taken once. Links from later starts are emitted together as
 * one signal.
 */
#include "host/links/DeepLinkSource.h"

#include "service/DeepLink.h"

namespace parlino::host {

QStringList DeepLinkSource::linksIn(const QStringList& arguments)
{
    QStringList links;
    for (const QString& argument : arguments) {
        if (service::isDeepLink(argument))
            links.append(argument);
    }
    return links;
}

void DeepLinkSource::setStartArguments(const QStringList& arguments)
{
    m_startLinks = linksIn(arguments);
}

QStringList DeepLinkSource::takeStartLinks()
{
    // exchange empties the stored list, so a second call returns an empty list.
    return std::exchange(m_startLinks, {});
}

void DeepLinkSource::deliver(const QStringList& arguments)
{
    const QStringList links = linksIn(arguments);
    if (!links.isEmpty())
        emit linksOpened(links);
}

} // namespace parlino::host
