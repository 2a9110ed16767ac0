#include "host/transfer/TransferCommands.h"

#include "host/CommandBridge.h"
#include "host/platform/SaveDialog.h"
#include "host/transfer/Download.h"
#include "host/transfer/Upload.h"

#include <QBuffer>
#include <QPointer>

namespace parlino::host {

namespace {

QCoro::Task<CommandResult> download(CommandArgs args, QPointer<SaveDialog> dialog,
                                    TransferSettings settings)
{
    const SaveOutcome outcome =
        co_await saveAttachmentFile(args.string(QStringLiteral("url")),
                                    args.string(QStringLiteral("fileName")), dialog, settings);
    if (outcome.error)
        co_return CommandResult::reject(*outcome.error);
    if (!outcome.saved)
        co_return CommandResult::resolve(QJsonValue::Null);
    co_return CommandResult::resolve(outcome.path.value_or(QString()));
}

QCoro::Task<CommandResult> upload(CommandArgs args, TransferSettings settings)
{
    FormFields fields;
    const QMap<QString, QString> map = args.stringMap(QStringLiteral("fields"));
    for (auto it = map.begin(); it != map.end(); ++it)
        fields.append({it.key(), it.value()});
    auto body = std::make_unique<QBuffer>();
    body->setData(args.bytes(QStringLiteral("fileBytes")));
    body->open(QIODevice::ReadOnly);
    const service::Result<service::Done> result = co_await upload_presigned_post(
        args.string(QStringLiteral("url")), std::move(fields),
        args.string(QStringLiteral("fileName")), std::move(body), settings);
    if (!result)
        co_return CommandResult::reject(result.error().message);
    co_return CommandResult::resolve(QJsonValue::Null);
}

} // namespace

void attachTransferCommands(CommandBridge& bridge, SaveDialog* dialog, TransferSettings settings)
{
    // Plain lambdas that start a coroutine: the coroutine keeps its own copies of what it needs.
    bridge.setAsyncBody(QString::fromLatin1(CommandBridge::kDownloadAttachment),
                        [dialog = QPointer<SaveDialog>(dialog), settings](CommandArgs args) {
                            return download(std::move(args), dialog, settings);
                        });
    bridge.setAsyncBody(QString::fromLatin1(CommandBridge::kUploadPresignedPost),
                        [settings](CommandArgs args) { return upload(std::move(args), settings); });
}

} // namespace parlino::host
