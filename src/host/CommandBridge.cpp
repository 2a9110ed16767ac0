/*
 * Dispatches named host commands with JSON arguments to registered bodies. A fixed list names the
 * known commands, and each has an argument spec; invoke first checks that a body is registered,
 * then reads each specified argument into typed maps, rejecting on the first missing or mistyped
 * one, and finally returns the synchronous body's result or awaits the asynchronous body. Only the
 * tray-sync command can take a synchronous body, and every other known command can take only an
 * asynchronous one.
 */
#include "host/CommandBridge.h"

#include <QJsonArray>
#include <cmath>

namespace parlino::host {

CommandBridge::CommandBridge(QObject* parent)
    : QObject(parent)
{}

// Built once, on the first call.
const QStringList& CommandBridge::commandNames()
{
    static const QStringList names{
        QString::fromLatin1(kDownloadAttachment), QString::fromLatin1(kUploadPresignedPost),
        QString::fromLatin1(kOpenExternalUrl),    QString::fromLatin1(kCheckForAppUpdate),
        QString::fromLatin1(kInstallAppUpdate),   QString::fromLatin1(kSyncTrayMenuState),
    };
    return names;
}

// Unknown names and the two update commands get an empty spec, so readArguments accepts any object
// for them; keys outside a spec are ignored.
QList<ArgSpec> CommandBridge::argumentsOf(const QString& command)
{
    using enum ArgType;
    if (command == QLatin1String(kDownloadAttachment))
        return {{QStringLiteral("url"), String}, {QStringLiteral("fileName"), String}};
    if (command == QLatin1String(kUploadPresignedPost))
        return {{QStringLiteral("url"), String},
                {QStringLiteral("fields"), StringMap},
                {QStringLiteral("fileName"), String},
                {QStringLiteral("fileBytes"), Bytes}};
    if (command == QLatin1String(kOpenExternalUrl))
        return {{QStringLiteral("url"), String}};
    if (command == QLatin1String(kSyncTrayMenuState))
        return {{QStringLiteral("isAuthenticated"), Boolean},
                {QStringLiteral("presencePreference"), String}};
    return {};
}

// Unknown names and the tray-sync command are refused with false; registering a name again
// replaces its earlier body.
bool CommandBridge::setAsyncBody(const QString& command, AsyncBody body)
{
    if (!commandNames().contains(command) || command == QLatin1String(kSyncTrayMenuState))
        return false;
    m_async.insert(command, std::move(body));
    return true;
}

bool CommandBridge::setSyncBody(const QString& command, SyncBody body)
{
    if (command != QLatin1String(kSyncTrayMenuState))
        return false;
    m_sync.insert(command, std::move(body));
    return true;
}

// A known command with no body registered counts as not found for invoke.
bool CommandBridge::isDispatched(const QString& command) const
{
    return m_async.contains(command) || m_sync.contains(command);
}

QString CommandBridge::missingCommandMessage(const QString& command)
{
    return QStringLiteral("command %1 not found").arg(command);
}

QString CommandBridge::argumentMessage(const QString& command, const QString& argument,
                                       const QString& problem)
{
    // Example: command "c", argument "url", problem "expected a string" gives "invalid args `url`
    // for command `c`: expected a string".
    return QStringLiteral("invalid args `%1` for command `%2`: %3").arg(argument, command, problem);
}

std::optional<CommandResult> CommandBridge::readArguments(const QString& command,
                                                          const QJsonObject& args,
                                                          CommandArgs& out) const
{
    // Stops at the first bad argument; out may already hold earlier ones, which invoke then never
    // uses.
    for (const ArgSpec& spec : argumentsOf(command)) {
        const QJsonValue value = args.value(spec.name);
        auto fail = [&](const QString& problem) {
            return CommandResult::reject(argumentMessage(command, spec.name, problem));
        };
        // A key present as JSON null passes this check and fails the type check below instead.
        if (value.isUndefined())
            return fail(
                QStringLiteral("command %1 missing required key %2").arg(command, spec.name));
        switch (spec.type) {
        case ArgType::String:
            if (!value.isString())
                return fail(QStringLiteral("expected a string"));
            out.m_strings.insert(spec.name, value.toString());
            break;
        case ArgType::Boolean:
            if (!value.isBool())
                return fail(QStringLiteral("expected a boolean"));
            out.m_booleans.insert(spec.name, value.toBool());
            break;
        case ArgType::StringMap: {
            if (!value.isObject())
                return fail(QStringLiteral("expected an object of strings"));
            QMap<QString, QString> map;
            const QJsonObject object = value.toObject();
            // Every value must be a string; the first that is not rejects the whole argument.
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString())
                    return fail(QStringLiteral("expected a string for key %1").arg(it.key()));
                map.insert(it.key(), it.value().toString());
            }
            out.m_maps.insert(spec.name, map);
            break;
        }
        case ArgType::Bytes: {
            if (!value.isArray())
                return fail(QStringLiteral("expected an array of bytes"));
            const QJsonArray array = value.toArray();
            QByteArray bytes;
            bytes.reserve(array.size());
            for (const QJsonValue& item : array) {
                // Example: 12 passes, while 12.5, -1, 256 and "12" are all rejected.
                const double d = item.toDouble(-1);
                if (!item.isDouble() || d < 0 || d > 255 || std::floor(d) != d)
                    return fail(QStringLiteral("expected integers from 0 to 255"));
                // Converted through unsigned char, so 200 is stored as the single byte 0xC8.
                bytes.append(static_cast<char>(static_cast<unsigned char>(d)));
            }
            out.m_bytes.insert(spec.name, bytes);
            break;
        }
        }
    }
    return std::nullopt;
}

QCoro::Task<CommandResult> CommandBridge::invoke(QString command, QJsonObject args)
{
    // Checked before the arguments, so an unregistered command reports not found even when its
    // arguments are bad.
    if (!isDispatched(command))
        co_return CommandResult::reject(missingCommandMessage(command));
    CommandArgs parsed;
    if (auto rejection = readArguments(command, args, parsed))
        co_return *rejection;
    // A synchronous body runs at once and its result is returned without suspending.
    if (auto sync = m_sync.find(command); sync != m_sync.end())
        co_return (*sync)(parsed);
    // Copy the body: a handler replaced while this call runs must not destroy it under us.
    AsyncBody body = m_async.value(command);
    // The parsed arguments are moved into the body, which holds them for as long as it runs.
    co_return co_await body(std::move(parsed));
}

} // namespace parlino::host
