#pragma once

// Slash commands typed into the composer: the command word, its suggestions, which command a
// send means, and how a picked suggestion is written into the text.

#include "i18n/Language.h"
#include "service/records/MiscRecords.h"

#include <QList>
#include <QString>
#include <optional>

namespace parlino::views::slash {

constexpr int kMaxSuggestions = 8;

// After leading whitespace the text starts with "/".
bool isCommandText(const QString& text);

struct ParsedCommand
{
    QString name; // lower-cased; empty means no command
    QString rawArguments;
};
ParsedCommand parse(const QString& text);

// The command word around the caret, from just after "/" to its last character.
struct Trigger
{
    qsizetype nameStart = 0; // just after "/"
    qsizetype nameEnd = 0;   // exclusive
    QString query;           // the part before the caret, trimmed and lower-cased
};
std::optional<Trigger> trigger(const QString& text, qsizetype caret);

QList<service::SlashCommand> suggestions(const QString& query,
                                         const QList<service::SlashCommand>& commands,
                                         i18n::Language language);

// The command a send runs: the picked one when its name is typed, else the only one of that
// name. Several of that name and none picked: ambiguous.
struct Resolution
{
    std::optional<service::SlashCommand> command;
    bool ambiguous = false;
};
Resolution resolve(const QString& text, const std::optional<QString>& pickedId,
                   const QList<service::SlashCommand>& commands);

// "/" + name and its options, <required> and [optional].
QString syntaxLine(const service::SlashCommand& command);

struct Applied
{
    QString text;
    qsizetype caret = 0;
};
Applied apply(const QString& text, const Trigger& trigger, const service::SlashCommand& command);

} // namespace parlino::views::slash
