#pragma once

#include "host/platform/SaveDialog.h"

#include <QStringList>

namespace parlino::host {

// Answers every dialog with the choice a test set, and records the names it was offered.
class FakeSaveDialog : public SaveDialog
{
    Q_OBJECT
public:
    using SaveDialog::SaveDialog;

    QCoro::Task<SaveChoice> chooseSavePath(QString suggestedName) override;

    void chooseFolder(const QString& folder)
    {
        m_folder = folder;
        m_path.clear();
        m_answer = SaveChoice::Status::Chosen;
    }
    // The exact path to answer, whatever name was suggested.
    void choosePath(const QString& path)
    {
        m_path = path;
        m_folder.clear();
        m_answer = SaveChoice::Status::Chosen;
    }
    void cancel() { m_answer = SaveChoice::Status::Cancelled; }
    void fail() { m_answer = SaveChoice::Status::Unavailable; }

    const QStringList& suggestedNames() const { return m_suggested; }

private:
    SaveChoice::Status m_answer = SaveChoice::Status::Cancelled;
    QString m_folder;
    QString m_path;
    QStringList m_suggested;
};

} // namespace parlino::host
