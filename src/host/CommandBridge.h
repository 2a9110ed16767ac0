#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>

namespace parlino::host {

// The outcome of one command: a JSON result, or a rejection carrying one text.
struct CommandResult
{
    bool ok = true;
    QJsonValue value;
    QString error;

    static CommandResult resolve(QJsonValue v = QJsonValue::Null)
    {
        return {true, std::move(v), {}};
    }
    static CommandResult reject(QString message)
    {
        return {false, QJsonValue::Null, std::move(message)};
    }
};

enum class ArgType { String, Boolean, StringMap, Bytes };

struct ArgSpec
{
    QString name;
    ArgType type;
};

// Arguments of one invocation, already read by name and converted to their declared types.
class CommandArgs
{
public:
    QString string(const QString& name) const { return m_strings.value(name); }
    bool boolean(const QString& name) const { return m_booleans.value(name); }
    QByteArray bytes(const QString& name) const { return m_bytes.value(name); }
    QMap<QString, QString> stringMap(const QString& name) const { return m_maps.value(name); }

private:
    friend class CommandBridge;
    QHash<QString, QString> m_strings;
    QHash<QString, bool> m_booleans;
    QHash<QString, QByteArray> m_bytes;
    QHash<QString, QMap<QString, QString>> m_maps;
};

// The host's six native commands behind one dispatcher. Names and argument contracts are fixed
// here; each body is attached by the piece that implements it. Until a body is attached its
// name is not dispatched and the bridge answers as for a missing command.
class CommandBridge : public QObject
{
    Q_OBJECT
public:
    using AsyncBody = std::function<QCoro::Task<CommandResult>(CommandArgs)>;
    using SyncBody = std::function<CommandResult(CommandArgs)>;

    static constexpr const char* kDownloadAttachment = "download_attachment_to_path";
    static constexpr const char* kUploadPresignedPost = "upload_presigned_post";
    static constexpr const char* kOpenExternalUrl = "open_external_url";
    static constexpr const char* kCheckForAppUpdate = "check_for_app_update";
    static constexpr const char* kInstallAppUpdate = "install_app_update";
    static constexpr const char* kSyncTrayMenuState = "sync_tray_menu_state";

    explicit CommandBridge(QObject* parent = nullptr);

    static const QStringList& commandNames();
    static QList<ArgSpec> argumentsOf(const QString& command);

    // Attaching a body to a name outside the six, or a synchronous body to an asynchronous
    // command (or the reverse), is a programming error and returns false.
    bool setAsyncBody(const QString& command, AsyncBody body);
    bool setSyncBody(const QString& command, SyncBody body);
    bool isDispatched(const QString& command) const;

    QCoro::Task<CommandResult> invoke(QString command, QJsonObject args);

    static QString missingCommandMessage(const QString& command);
    static QString argumentMessage(const QString& command, const QString& argument,
                                   const QString& problem);

private:
    std::optional<CommandResult> readArguments(const QString& command, const QJsonObject& args,
                                               CommandArgs& out) const;

    QHash<QString, AsyncBody> m_async;
    QHash<QString, SyncBody> m_sync;
};

} // namespace parlino::host
