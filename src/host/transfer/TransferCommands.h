#pragma once

#include "host/transfer/TransferClient.h"

namespace parlino::host {

class CommandBridge;
class SaveDialog;

// Attaches the bodies of download_attachment_to_path and upload_presigned_post. Without a
// dialog every download answers that the save dialog could not be opened.
void attachTransferCommands(CommandBridge& bridge, SaveDialog* dialog, TransferSettings settings);

} // namespace parlino::host
