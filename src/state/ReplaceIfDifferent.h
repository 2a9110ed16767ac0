#pragma once

#include <optional>

namespace parlino::state {

// Installs the value only when it differs, so unchanged actions notify nobody.
template <typename T> bool replaceIfDifferent(std::optional<T>& slot, const std::optional<T>& value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

} // namespace parlino::state
