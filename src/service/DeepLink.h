#pragma once

// `parlino:` links opened on the machine: a sign-in hand-off (parlino://auth?code=…&invite=…) or
// a server invite (parlino://invite/<code>), reduced to the codes they carry.

#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::service {

inline constexpr const char kDeepLinkScheme[] = "parlino";
inline constexpr const char kDeepLinkAuthHost[] = "auth";
inline constexpr const char kDeepLinkInviteHost[] = "invite";
inline constexpr int kMaxLinkCodeLength = 128;

struct DeepLinkCodes
{
    std::optional<QString> handoffCode;
    std::optional<QString> inviteCode;

    bool empty() const { return !handoffCode && !inviteCode; }
    friend bool operator==(const DeepLinkCodes&, const DeepLinkCodes&) = default;
};

// Whether the text starts with the `parlino:` scheme (in any case), so that a start argument is
// taken for a link rather than an option.
bool isDeepLink(const QString& text);
// The codes of one link; another scheme, another host or an unparsable text gives none.
DeepLinkCodes parseDeepLink(const QString& link);
// The codes of the first link that carries any.
DeepLinkCodes pickDeepLinkCodes(const std::optional<QStringList>& links);
// A code may go into a request path: 1 to 128 characters, no control character or space, none
// of / \ ? #, and neither "." nor "..".
bool isValidLinkCode(const QString& code);
// Both codes, where present, are valid.
bool hasValidCodes(const DeepLinkCodes& codes);

} // namespace parlino::service
