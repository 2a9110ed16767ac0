#pragma once

// A partial profile as the profile sync hands it to every store: a field that is not given is
// kept; an avatar given as null clears the avatar where the store takes nulls.

#include <QString>
#include <optional>

namespace parlino::state {

struct ProfilePatch
{
    std::optional<QString> displayName;
    // Outer empty: not given. Inner empty: given as null.
    std::optional<std::optional<QString>> avatarUrl;
    std::optional<QString> username;

    bool isEmpty() const { return !displayName && !avatarUrl && !username; }
};

namespace patch_detail {
template <typename Field, typename Value> bool take(Field& field, const Value& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace patch_detail

// Takes every given field; a null avatar clears it. Gives whether anything changed. The user
// name may be stored as a plain or an optional text.
template <typename Username>
bool takeWholePatch(const ProfilePatch& patch, QString& displayName,
                    std::optional<QString>& avatarUrl, Username& username)
{
    bool changed = false;
    if (patch.displayName)
        changed |= patch_detail::take(displayName, *patch.displayName);
    if (patch.avatarUrl)
        changed |= patch_detail::take(avatarUrl, *patch.avatarUrl);
    if (patch.username)
        changed |= patch_detail::take(username, *patch.username);
    return changed;
}

// Takes only the fields that carry a value: a null avatar keeps the stored one.
template <typename Username>
bool takeValuedPatch(const ProfilePatch& patch, QString& displayName,
                     std::optional<QString>& avatarUrl, Username& username)
{
    ProfilePatch valued = patch;
    if (valued.avatarUrl && !*valued.avatarUrl)
        valued.avatarUrl.reset();
    return takeWholePatch(valued, displayName, avatarUrl, username);
}

} // namespace parlino::state
