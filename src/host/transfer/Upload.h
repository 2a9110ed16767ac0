#pragma once

#include "host/transfer/TransferClient.h"
#include "host/transfer/UploadForm.h"
#include "service/Result.h"
#include "service/records/MiscRecords.h"

#include <QCoro/QCoroTask>
#include <memory>

class QIODevice;

namespace parlino::host {

// One form upload to a presigned address: the fields, then the file part streamed from `body`.
// Fails with the host's text for the failed step as the error's message and the answered
// status (0 when none came).
QCoro::Task<service::Result<service::Done>> upload_presigned_post(QString url, FormFields fields,
                                                                  QString fileName,
                                                                  std::unique_ptr<QIODevice> body,
                                                                  TransferSettings settings,
                                                                  TransferProgress progress = {});

// Uploads the file at `filePath` to the session's address, read from disk as it is sent.
QCoro::Task<service::Result<service::Done>> uploadToStorage(service::UploadSession session,
                                                            QString filePath,
                                                            TransferSettings settings,
                                                            TransferProgress progress = {});

} // namespace parlino::host
