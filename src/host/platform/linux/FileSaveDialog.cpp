#include "host/platform/linux/FileSaveDialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace parlino::host {

QCoro::Task<SaveChoice> FileSaveDialog::chooseSavePath(QString suggestedName)
{
    // Widgets need a QApplication; without one there is no dialog to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        co_return SaveChoice{SaveChoice::Status::Unavailable, {}};
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return SaveChoice{SaveChoice::Status::Cancelled, {}};
    co_return SaveChoice{SaveChoice::Status::Chosen, chosen.first()};
}

} // namespace parlino::host
