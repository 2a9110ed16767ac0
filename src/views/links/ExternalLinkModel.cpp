/*
 * Backs the confirmation shown before an external link opens. It reads the link waiting in the
 * link-open store, derives a heading from it, and opens or discards it through the actions layer.
 * The store's pendingLinkChanged signal and the local m_opening flag both feed the single changed
 * notification.
 */
#include "views/links/ExternalLinkModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"

namespace parlino::views {

ExternalLinkModel::ExternalLinkModel(QObject* parent)
    : ViewModel(parent)
{}

ExternalLinkModel::ExternalLinkModel(ViewContext& context, QObject* parent)
    : ExternalLinkModel(parent)
{
    adopt(&context);
}

void ExternalLinkModel::contextReady()
{
    connect(&state().linkOpen, &state::LinkOpenStore::pendingLinkChanged, this,
            &ExternalLinkModel::changed);
    emit changed();
}

bool ExternalLinkModel::pending() const
{
    return hasContext() && state().linkOpen.pendingLink().has_value();
}

QString ExternalLinkModel::heading() const
{
    // Without a context this behaves as if no link were waiting, so the heading falls back to the
    // translated default; a link with both a title and a host shows the title.
    const auto link = hasContext() ? state().linkOpen.pendingLink() : std::nullopt;
    if (link && link->title)
        return *link->title;
    if (link && link->host)
        return *link->host;
    return i18n::translate(QStringLiteral("externalLink.modal.defaultTitle"));
}

QString ExternalLinkModel::host() const
{
    const auto link = hasContext() ? state().linkOpen.pendingLink() : std::nullopt;
    return link && link->host ? *link->host : QString();
}

QString ExternalLinkModel::url() const
{
    const auto link = hasContext() ? state().linkOpen.pendingLink() : std::nullopt;
    return link ? link->url : QString();
}

void ExternalLinkModel::open()
{
    const auto link = hasContext() ? state().linkOpen.pendingLink() : std::nullopt;
    if (!link || m_opening)
        return;
    // Raised and announced before the call so the dialog can show it is busy; while it is set, a
    // second open or a cancel is ignored.
    m_opening = true;
    emit changed();
    const std::optional<QString> error = actions().links().openExternalLink(link->url);
    m_opening = false;
    if (error) {
        // The host's text is for the log of a command; the user gets the dialog's own.
        state().toasts.error(i18n::translate(QStringLiteral("externalLink.error.openFailed")));
        emit changed();
        return;
    }
    // The link is cleared only if the store still holds the link that was opened; a different
    // waiting link is left in place.
    if (state().linkOpen.pendingLink() == link)
        state().linkOpen.clearPendingLink();
    emit changed();
}

void ExternalLinkModel::cancel()
{
    if (hasContext() && !m_opening)
        state().linkOpen.clearPendingLink();
}

} // namespace parlino::views
