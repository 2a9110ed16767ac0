#include "actions/TransferActions.h"

#include "host/platform/SaveDialog.h"
#include "host/transfer/Upload.h"

namespace parlino::actions {

void TransferActions::setSaveDialog(host::SaveDialog* dialog)
{
    m_dialog = dialog;
}

QCoro::Task<service::Result<service::Done>>
TransferActions::uploadToStorage(service::UploadSession session, QString filePath,
                                 std::function<void(qint64 sent, qint64 total)> progress)
{
    return host::uploadToStorage(std::move(session), std::move(filePath), m_settings,
                                 std::move(progress));
}

QCoro::Task<SaveOutcome>
TransferActions::saveAttachmentFile(QString url, QString fileName,
                                    std::function<void(qint64 received, qint64 total)> progress)
{
    return host::saveAttachmentFile(std::move(url), std::move(fileName), m_dialog, m_settings,
                                    std::move(progress));
}

} // namespace parlino::actions
