#pragma once

// Web addresses inside message text: which are links, where they end, and the host people see.
// Offsets are UTF-16 code units, as QString counts them.

#include <QList>
#include <QString>
#include <optional>

namespace parlino::i18n {

struct LinkSegment
{
    enum class Kind { Text, Url };
    Kind kind = Kind::Text;
    // The text, or the trimmed address (both what is shown and where it leads).
    QString text;

    friend bool operator==(const LinkSegment&, const LinkSegment&) = default;
};

// The candidate without surrounding space, trailing sentence punctuation, and closing brackets
// that have no opening one inside it.
QString trimLinkCandidate(const QString& candidate);
// An absolute http or https address with a host.
bool isWebLink(const QString& address);
// The address's host without a leading "www.", empty when it has none.
QString linkHost(const QString& address);
// The text split into plain runs and links; what a link's trim removed follows it as text.
QList<LinkSegment> splitLinks(const QString& text);
// The first valid link of the text.
std::optional<QString> firstLink(const QString& text);

} // namespace parlino::i18n
