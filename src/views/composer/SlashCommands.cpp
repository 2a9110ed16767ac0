#include "views/composer/SlashCommands.h"

#include "i18n/TextCompare.h"

#include <QLocale>
#include <algorithm>

namespace parlino::views::slash {

namespace {

qsizetype firstNonSpace(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

} // namespace

bool isCommandText(const QString& text)
{
    const qsizetype at = firstNonSpace(text);
    return at < text.size() && text.at(at) == u'/';
}

ParsedCommand parse(const QString& text)
{
    if (!isCommandText(text))
        return {};
    const qsizetype start = firstNonSpace(text) + 1;
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    ParsedCommand parsed;
    parsed.name = text.mid(start, end - start).toLower();
    if (parsed.name.isEmpty())
        return {};
    parsed.rawArguments = text.mid(end).trimmed();
    return parsed;
}

std::optional<Trigger> trigger(const QString& text, qsizetype caret)
{
    if (!isCommandText(text) || caret < 0 || caret > text.size())
        return std::nullopt;
    const qsizetype nameStart = firstNonSpace(text) + 1;
    qsizetype nameEnd = nameStart;
    while (nameEnd < text.size() && !text.at(nameEnd).isSpace())
        ++nameEnd;
    if (caret < nameStart || caret > nameEnd)
        return std::nullopt;
    return Trigger{nameStart, nameEnd, text.mid(nameStart, caret - nameStart).trimmed().toLower()};
}

QList<service::SlashCommand> suggestions(const QString& query,
                                         const QList<service::SlashCommand>& commands,
                                         i18n::Language language)
{
    QList<service::SlashCommand> found;
    for (const service::SlashCommand& command : commands) {
        if (query.isEmpty() || command.name.contains(query) ||
            command.description.toLower().contains(query) ||
            command.botDisplayName.toLower().contains(query))
            found.append(command);
    }
    std::stable_sort(found.begin(), found.end(),
                     [&](const service::SlashCommand& a, const service::SlashCommand& b) {
                         const bool aStarts = !query.isEmpty() && a.name.startsWith(query);
                         const bool bStarts = !query.isEmpty() && b.name.startsWith(query);
                         if (aStarts != bStarts)
                             return aStarts;
                         if (const int byName = i18n::compareText(a.name, b.name, language))
                             return byName < 0;
                         return i18n::compareText(a.botDisplayName, b.botDisplayName, language) < 0;
                     });
    if (found.size() > kMaxSuggestions)
        found.resize(kMaxSuggestions);
    return found;
}

Resolution resolve(const QString& text, const std::optional<QString>& pickedId,
                   const QList<service::SlashCommand>& commands)
{
    const ParsedCommand parsed = parse(text);
    if (parsed.name.isEmpty())
        return {};
    QList<service::SlashCommand> named;
    for (const service::SlashCommand& command : commands) {
        if (pickedId && command.id == *pickedId && command.name == parsed.name)
            return {command, false};
        if (command.name == parsed.name)
            named.append(command);
    }
    if (named.size() == 1)
        return {named.first(), false};
    return {std::nullopt, named.size() > 1};
}

QString syntaxLine(const service::SlashCommand& command)
{
    QString line = u'/' + command.name;
    for (const service::SlashCommandOption& option : command.options)
        line += option.required ? QStringLiteral(" <%1>").arg(option.name)
                                : QStringLiteral(" [%1]").arg(option.name);
    return line;
}

Applied apply(const QString& text, const Trigger& trigger, const service::SlashCommand& command)
{
    QString next = text.left(trigger.nameStart) + command.name;
    qsizetype caret = next.size();
    const QString rest = text.mid(trigger.nameEnd);
    if (rest.isEmpty()) {
        next += u' ';
        caret = next.size();
    } else if (!rest.at(0).isSpace()) {
        next += u' ';
        caret = next.size();
        next += rest;
    } else {
        // The whitespace already there separates the arguments; the caret goes past it.
        next += rest;
        caret += 1;
    }
    return {next, caret};
}

} // namespace parlino::views::slash
