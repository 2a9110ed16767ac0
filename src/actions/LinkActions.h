#pragma once

// What activating message text does: a link asks for the user's confirmation before anything
// opens, a user mention opens that member's popout.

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

private:
    state::AppState& m_state;
};

} // namespace parlino::actions
