/*
 * Shows the deep-link store's pending invite preview and pending account hand-off to QML, and
 * passes the user's answers on to the deep-link actions. Until a context is adopted, every getter
 * returns false or an empty string and every answer does nothing. The store's changed signal is
 * forwarded as this model's one changed notification, so each property reads the store again
 * instead of holding a copy.
 */
#include "views/links/DeepLinkPromptModel.h"

#include "actions/Actions.h"
#include "state/AppState.h"

namespace parlino::views {

DeepLinkPromptModel::DeepLinkPromptModel(QObject* parent)
    : ViewModel(parent)
{}

DeepLinkPromptModel::DeepLinkPromptModel(ViewContext& context, QObject* parent)
    : DeepLinkPromptModel(parent)
{
    adopt(&context);
}

void DeepLinkPromptModel::contextReady()
{
    connect(&state().deepLinks, &state::DeepLinkStore::changed, this,
            &DeepLinkPromptModel::changed);
    // Emitted once on adoption so that bindings which read the defaults before a context existed
    // pick up the store's current values.
    emit changed();
}

bool DeepLinkPromptModel::invitePending() const
{
    return hasContext() && state().deepLinks.invitePreview().has_value();
}

QString DeepLinkPromptModel::inviteCode() const
{
    return hasContext() ? state().deepLinks.invitePreview().value_or(QString()) : QString();
}

bool DeepLinkPromptModel::handoffPending() const
{
    return hasContext() && state().deepLinks.pendingHandoff().has_value();
}

QString DeepLinkPromptModel::currentAccount() const
{
    if (!hasContext() || !state().deepLinks.pendingHandoff())
        return {};
    return state().deepLinks.pendingHandoff()->currentAccount;
}

bool DeepLinkPromptModel::busy() const
{
    return hasContext() && state().deepLinks.busy();
}

void DeepLinkPromptModel::joinInvite()
{
    if (hasContext())
        actions().deepLinks().joinPreviewedInvite();
}

void DeepLinkPromptModel::cancelInvite()
{
    if (hasContext())
        actions().deepLinks().cancelInvitePreview();
}

void DeepLinkPromptModel::confirmHandoff()
{
    if (hasContext())
        actions().deepLinks().confirmHandoff();
}

void DeepLinkPromptModel::cancelHandoff()
{
    if (hasContext())
        actions().deepLinks().cancelHandoff();
}

} // namespace parlino::views
