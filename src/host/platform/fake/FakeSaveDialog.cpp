#include "host/platform/fake/FakeSaveDialog.h"

#include <QDir>

namespace parlino::host {

QCoro::Task<SaveChoice> FakeSaveDialog::chooseSavePath(QString suggestedName)
{
    m_suggested << suggestedName;
    if (m_answer != SaveChoice::Status::Chosen)
        co_return SaveChoice{m_answer, {}};
    const QString path = m_path.isEmpty() ? QDir(m_folder).filePath(suggestedName) : m_path;
    co_return SaveChoice{SaveChoice::Status::Chosen, path};
}

} // namespace parlino::host
