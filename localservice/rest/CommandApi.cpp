#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRandomGenerator>

namespace ls {

namespace {
Reply fail(const QString& code, const QString& message)
{
    return Reply::error(400, code, message);
}

// The demo bot's answers; `arguments` is the text after the command name.
std::variant<QString, Reply> runBot(const QString& name, const QString& arguments,
                                    const QString& userId)
{
    if (name == "roll") {
        int sides = 6;
        if (!arguments.isEmpty()) {
            bool ok = false;
            sides = arguments.toInt(&ok);
            if (!ok || sides < 2 || sides > 1000)
                return fail("messages.command_validation_failed",
                            "The command input could not be validated.");
        }
        const int result = int(QRandomGenerator::global()->bounded(sides)) + 1;
        return QStringLiteral("<@%1> rolled %2 (1-%3)").arg(userId).arg(result).arg(sides);
    }
    if (name == "echo") {
        if (arguments.isEmpty())
            return fail("messages.command_validation_failed",
                        "The command input could not be validated.");
        return arguments.left(2000);
    }
    return fail("messages.command_target_not_found", "The command target could not be found.");
}
} // namespace

void registerCommandRoutes(Router& api, Core& core)
{
    api.add("POST", "/channels/{channelId}/interactions/commands", [&core](Request& r) {
        const QString channelId = r.param("channelId");
        if (auto e = guards::channelPermission(core, channelId, r.userId, "SendMessages"))
            return *e;
        const QString serverId = core.channel(channelId)->value("serverId").toString();
        const QJsonObject* m = core.member(serverId, r.userId);
        if (m->value("isTextMuted").toBool() || core.isTimedOut(*m))
            return Reply::error(403, "messages.send_blocked",
                                "Your ability to send messages is restricted.");
        const QJsonValue commandId = r.body.value("commandId");
        if (!commandId.isString() || commandId.toString().isEmpty())
            return fail("messages.command_selection_required", "You need to choose a command.");
        const QJsonValue rawInput = r.body.value("rawInput");
        if (!rawInput.isString() || !rawInput.toString().trimmed().startsWith('/'))
            return fail("messages.command_format_invalid", "The command format is invalid.");
        if (r.body.contains("attachments") && !r.body.value("attachments").toArray().isEmpty())
            return fail("messages.slash_command_attachment_unsupported",
                        "This command does not accept attachments.");
        const QJsonObject command = core.store.commands.value(commandId.toString());
        const QString owner = command.value("serverId").toString();
        if (command.isEmpty() || (!owner.isEmpty() && owner != serverId))
            return fail("messages.command_target_not_found",
                        "The command target could not be found.");
        const QString text = rawInput.toString().trimmed().mid(1);
        const QString name = text.section(' ', 0, 0);
        if (name != command.value("name").toString())
            return fail("messages.command_name_mismatch",
                        "The selected command does not match the submitted command name.");
        const auto answer = runBot(name, text.section(' ', 1).trimmed(), r.userId);
        if (const auto* error = std::get_if<Reply>(&answer))
            return *error;
        messages::post(core, channelId, command.value("botUserId").toString(),
                       std::get<QString>(answer));
        return Reply::none();
    });
}

} // namespace ls
