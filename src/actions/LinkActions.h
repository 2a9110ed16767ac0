#pragma once

// What activating message text does: a link asks for the user's confirmation before anything
// opens, a user mention opens that member's popout.

#include "host/links/ExternalUrl.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace parlino::state {
class AppState;
}

namespace parlino::actions {

class LinkActions
{
public:
    explicit LinkActions(state::AppState& state);

    // Queues a web link for confirmation with its trimmed title (none when blank) and shown host;
    // anything but an http or https address is ignored. Whether a link was queued.
    bool requestExternalLink(const QString& url, const std::optional<QString>& title);
    // The popout of a mentioned member of the active server, anchored at `anchorRect` (window
    // coordinates). Nothing without an active server.
    bool openMentionPopout(const QString& userId, const QRectF& anchorRect);
    // Opens a confirmed web link in the default browser; the host's text when that failed.
    std::optional<QString> openExternalLink(const QString& url);
    // Where the browser is started; tests record it instead.
    void setLauncher(host::ProcessLauncher launcher) { m_launcher = std::move(launcher); }

private:
    state::AppState& m_state;
    host::ProcessLauncher m_launcher;
};

} // namespace parlino::actions
