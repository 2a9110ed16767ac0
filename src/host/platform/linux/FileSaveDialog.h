#pragma once

#include "host/platform/SaveDialog.h"

namespace parlino::host {

// Qt's file dialog in save mode. It is the desktop's own dialog where the platform theme has one
// (the desktop portal, GTK); Qt's widget dialog elsewhere. Shown without a nested event loop, so
// a dialog left open blocks nothing else.
class FileSaveDialog : public SaveDialog
{
    Q_OBJECT
public:
    using SaveDialog::SaveDialog;

    QCoro::Task<SaveChoice> chooseSavePath(QString suggestedName) override;
};

} // namespace parlino::host
