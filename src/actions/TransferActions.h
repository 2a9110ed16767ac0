#pragma once

// Files to and from the service's object storage, done natively: uploads to a presigned form
// address and attachment saves through the system's save dialog.

#include "host/transfer/Download.h"
#include "host/transfer/TransferClient.h"
#include "service/Result.h"
#include "service/records/MiscRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

namespace parlino::host {
class SaveDialog;
}

namespace parlino::actions {

// saved, cancelled, the saved path, or the host's text for the step that failed.
using SaveOutcome = host::SaveOutcome;

class TransferActions
{
public:
    // The dialog downloads ask where to save; without one every save fails with the dialog's text.
    void setSaveDialog(host::SaveDialog* dialog);
    void setSettings(const host::TransferSettings& settings) { m_settings = settings; }

    // Uploads one file to an upload session. The error's message is the host's text for the
    // failed step and its status the storage's answer (413, 404, other), 0 when none came.
    QCoro::Task<service::Result<service::Done>>
    uploadToStorage(service::UploadSession session, QString filePath,
                    std::function<void(qint64 sent, qint64 total)> progress = {});
    // Saves one attachment where the user chooses; `fileName` only suggests the name.
    QCoro::Task<SaveOutcome>
    saveAttachmentFile(QString url, QString fileName,
                       std::function<void(qint64 received, qint64 total)> progress = {});

private:
    QPointer<host::SaveDialog> m_dialog;
    host::TransferSettings m_settings = host::TransferSettings::forBuild();
};

} // namespace parlino::actions
