/*
 * Validates an address and accepts only absolute http or https addresses that have a host. The
 * fully encoded form is passed as the single argument to the system opener, through the injected
 * launcher or a detached process. Failures return one of the link_texts strings, which the bridge
 * command turns into a rejection.
 */
#include "host/links/ExternalUrl.h"

#include <QProcess>
#include <QUrl>

namespace parlino::host {

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The browser outlives us and has nothing to tell us.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool open_url_in_default_browser(const QString& address, const ProcessLauncher& launch)
{
    const QString program = QString::fromLatin1(kBrowserOpener);
    // An empty launcher falls back to startDetached.
    return launch ? launch(program, {address}) : startDetached(program, {address});
}

std::optional<QString> open_external_url(const QString& url, const ProcessLauncher& launch)
{
    // Surrounding whitespace is trimmed; an address that is empty after trimming fails as invalid.
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.isRelative() || url.trimmed().isEmpty())
        return link_texts::kInvalid;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return link_texts::kNotWeb;
    if (parsed.host().isEmpty())
        return link_texts::kInvalid;
    // The parser's own form: scheme and host lower-cased, anything unsafe percent-encoded, so
    // the opener can never take the address for an option.
    const QString normalized = parsed.toString(QUrl::FullyEncoded);
    if (normalized.startsWith(u'-'))
        return link_texts::kInvalid;
    if (!open_url_in_default_browser(normalized, launch))
        return link_texts::kBrowserFailed;
    return std::nullopt;
}

void attachLinkCommands(CommandBridge& bridge, ProcessLauncher launch)
{
    bridge.setAsyncBody(
        QString::fromLatin1(CommandBridge::kOpenExternalUrl),
        [launch = std::move(launch)](CommandArgs args) -> QCoro::Task<CommandResult> {
            // The body never suspends: it resolves on success or rejects with the returned text.
            const auto error = open_external_url(args.string(QStringLiteral("url")), launch);
            co_return error ? CommandResult::reject(*error) : CommandResult::resolve();
        });
}

} // namespace parlino::host
