#include "views/composer/PendingAttachments.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using parlino::views::PendingAttachment;
using parlino::views::PendingAttachments;
using parlino::views::uploadContentType;

namespace {

PendingAttachment file(const QString& name, qint64 size)
{
    PendingAttachment item;
    item.id = name;
    item.fileName = name;
    item.size = size;
    return item;
}

} // namespace

TEST(PendingAttachments, SevenDroppedFilesAddFiveAndRefuseTwo)
{
    PendingAttachments list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<PendingAttachment> dropped;
    for (int i = 0; i < 7; ++i)
        dropped << file(QStringLiteral("f%1.txt").arg(i), 10);
    EXPECT_EQ(list.add(dropped), 2);
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.items().last().fileName, "f4.txt");
    EXPECT_EQ(list.add({file("late.txt", 1)}), 1);
}

TEST(PendingAttachments, SizeAndNameLimits)
{
    PendingAttachments list;
    EXPECT_EQ(list.add({file("exact.bin", 26214400)}), 0);
    EXPECT_EQ(list.add({file("over.bin", 26214401)}), 1);
    EXPECT_EQ(list.add({file("empty.bin", 0)}), 1);
    EXPECT_EQ(list.add({file("  ", 10)}), 1);
    EXPECT_EQ(list.rowCount(), 1);
}

TEST(PendingAttachments, RemovingAndPatchingFollowTheRows)
{
    PendingAttachments list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.add({file("a", 1), file("b", 1)});
    PendingAttachment b = list.items().at(1);
    b.status = PendingAttachment::Status::Error;
    b.error = "failed";
    list.patch("b", b);
    EXPECT_EQ(list.data(list.index(1), PendingAttachments::StatusRole), "error");
    list.remove("a");
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0), PendingAttachments::ErrorRole), "failed");
}

TEST(PendingAttachments, ContentTypeIsTheFilesOwnElseReadFromTheExtension)
{
    const struct
    {
        const char* name;
        const char* own;
        const char* type;
    } cases[] = {
        {"a.PNG", "", "image/png"},
        {"a.jpeg", "", "image/jpeg"},
        {"a.jpg", "", "image/jpeg"},
        {"a.webp", "", "image/webp"},
        {"a.gif", "", "image/gif"},
        {"a.pdf", "", "application/pdf"},
        {"a.tar.gz", "", "application/octet-stream"},
        {"noext", "", "application/octet-stream"},
        {"a.png", "text/plain", "text/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uploadContentType(c.name, c.own), c.type) << c.name;
}
