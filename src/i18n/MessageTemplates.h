#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <span>
#include <string_view>

namespace parlino::i18n {

// What an absent or null value turns into inside a template.
enum class MissingValue { Empty, Zero, Someone };

// A dictionary entry that is filled by its own rule instead of plain slot replacement.
struct MessageTemplate
{
    std::string_view key;
    std::array<std::string_view, 2> values; // declared value names; unused ones are empty

    bool declares(QStringView slot) const;
};

// The template rule of a key, or nullptr when the key is a plain text.
const MessageTemplate* findTemplate(QStringView key);
// Every template, sorted by key.
std::span<const MessageTemplate> allTemplates();

MissingValue missingValueFor(QStringView key, QStringView slot);

// The two templates whose shape depends on whether a value is given.
inline constexpr QStringView kUpdaterInstallingTitleKey = u"app.updater.installingTitle";
inline constexpr QStringView kInviteUsesKey = u"serverSettings.invites.uses";

} // namespace parlino::i18n
