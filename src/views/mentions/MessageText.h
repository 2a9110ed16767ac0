#pragma once

// Message text as the timeline shows it: mentions as pills, detected web addresses as links,
// everything else as the characters typed. The rich form is built only from escaped segments
// and our own anchors ("link:N", "user:N"), so markup inside a message is shown as text and
// loads nothing.

#include "views/mentions/MentionCodec.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::views {

// A colour from the service as "#rrggbb" (or "#aarrggbb"), empty when it is no colour: the
// result is safe inside a style attribute and in a QML colour binding.
QString safeColorHex(const std::optional<QString>& colorHex);

struct MessageTextStyle
{
    QColor link;
    // Mentions whose member or role has no colour.
    QColor mention;
};

struct FormattedMessageText
{
    // Rich text when `rich`, else the text to show as plain text.
    QString text;
    bool rich = false;
    bool hasMentions = false;
    // The targets of the anchors, by their number.
    QStringList links;
    QStringList userIds;

    friend bool operator==(const FormattedMessageText&, const FormattedMessageText&) = default;
};

// `decodeMentions` off shows tokens as typed. User mentions are interactive only while a server
// is active (`serverActive`); role mentions never are.
FormattedMessageText formatMessageText(const QString& content, bool decodeMentions,
                                       const MentionDirectory& directory, bool serverActive,
                                       const MessageTextStyle& style);

} // namespace parlino::views
