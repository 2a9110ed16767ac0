#include "host/platform/linux/FileSaveDialog.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFileDialog>
#include <QTemporaryDir>
#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino::host;
using parlino::test::waitUntil;

namespace {

QFileDialog* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Starts the dialog, lets `answer` act on it as the user would, and gives the choice.
SaveChoice choose(FileSaveDialog& saveDialog, const QString& suggested,
                  const std::function<void(QFileDialog&)>& answer)
{
    std::optional<SaveChoice> choice;
    auto task = [](FileSaveDialog& d, QString name,
                   std::optional<SaveChoice>& out) -> QCoro::Task<void> {
        out = co_await d.chooseSavePath(name);
    }(saveDialog, suggested, choice);
    EXPECT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
    if (QFileDialog* dialog = shownDialog())
        answer(*dialog);
    EXPECT_TRUE(waitUntil([&] { return choice.has_value(); }));
    return choice.value_or(SaveChoice{});
}

} // namespace

TEST(FileSaveDialog, AnswersThePathTheUserAccepted)
{
    QTemporaryDir folder;
    FileSaveDialog saveDialog;
    QStringList offered;
    const SaveChoice choice = choose(saveDialog, "report_final_.pdf", [&](QFileDialog& dialog) {
        offered = dialog.selectedFiles();
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        dialog.setDirectory(folder.path());
        dialog.selectFile(folder.filePath("renamed.pdf"));
        // accept() is protected on the file dialog; the user's OK reaches it through QDialog.
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered.first().endsWith("/report_final_.pdf"));
    EXPECT_EQ(choice.status, SaveChoice::Status::Chosen);
    EXPECT_EQ(choice.path, folder.filePath("renamed.pdf"));
}

TEST(FileSaveDialog, ClosingItCancels)
{
    FileSaveDialog saveDialog;
    const SaveChoice choice =
        choose(saveDialog, "a.txt", [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(choice.status, SaveChoice::Status::Cancelled);
    EXPECT_TRUE(choice.path.isEmpty());
}
