#include "host/transfer/FileNames.h"
#include "host/transfer/UploadForm.h"

#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino::host;

TEST(SanitizeFileName, CleansTheSuggestedName)
{
    const struct
    {
        QString given;
        QString expected;
    } cases[] = {
        {"  ..report:final?.pdf  ", "report_final_.pdf"},
        {"con.txt", "_con.txt"},
        {"CON.tar.gz", "CON.tar.gz"},
        {"lpt1", "_lpt1"},
        {"Com9.log", "_Com9.log"},
        {"com10.log", "com10.log"},
        {" .. \x01\x1f\x7f" + QString(QChar(0x85)) + " . ", "parlino-ek"},
        {"", "parlino-ek"},
        {"-rf", "rf"},
        {"a.b.", "a.b"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..\\..\\boot.ini", "_.._boot.ini"},
        {"/tmp/x", "_tmp_x"},
        {"a\tb\nc.txt", "abc.txt"},
        {"<>|\"*", "_____"},
        {QString::fromUtf8("çalışma planı.docx"), QString::fromUtf8("çalışma planı.docx")},
        {QString::fromUtf8("\u2003sunum.key\u3000"), "sunum.key"},
        {"report-.pdf-", "report-.pdf-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize_file_name(c.given), c.expected) << c.given.toStdString();
}

TEST(SanitizeFileName, ReservedStemIgnoresOnlyAsciiCase)
{
    // Only ASCII letters fold: a dotted capital I never makes a reserved name.
    EXPECT_EQ(sanitize_file_name(QString::fromUtf8("nul.TXT")), "_nul.TXT");
    EXPECT_EQ(sanitize_file_name(QString::fromUtf8("aux\u0130")), QString::fromUtf8("aux\u0130"));
}

TEST(TargetPathToString, ReplacesBytesThatAreNotUtf8)
{
    EXPECT_EQ(target_path_to_string("/home/ada/indirilenler/\xc3\xa7i\xc3\xa7"
                                    "ek.png"),
              QString::fromUtf8("/home/ada/indirilenler/çiçek.png"));
    const QString replaced = target_path_to_string("/tmp/a\xff"
                                                   "b\xc3.txt");
    EXPECT_EQ(replaced, QString::fromUtf8("/tmp/a\uFFFDb\uFFFD.txt"));
}

TEST(UploadForm, EscapesNamesTheWayABrowserFormDoes)
{
    const struct
    {
        QString name;
        QByteArray expected;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"say \"hi\".txt", "say %22hi%22.txt"},
        {"two\r\nlines", "two%0D%0Alines"},
        {"back\\slash", "back%5Cslash"},
        {QString::fromUtf8("öğrenci.pdf"), QByteArray("\xc3\xb6\xc4\x9frenci.pdf")},
        {"x\"; name=\"evil", "x%22; name=%22evil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeFormName(c.name), c.expected) << c.name.toStdString();
}

TEST(UploadForm, SendsTheBaseNameOnly)
{
    EXPECT_EQ(uploadFileName("/home/ada/Pictures/cat.png"), "cat.png");
    EXPECT_EQ(uploadFileName("C:\\Users\\ada\\cat.png"), "cat.png");
    EXPECT_EQ(uploadFileName("../../cat.png"), "cat.png");
    EXPECT_EQ(uploadFileName("cat.png"), "cat.png");
}

TEST(UploadForm, TakesTheContentTypeFromTheExactFieldNames)
{
    EXPECT_EQ(uploadContentType({{"key", "k"}, {"Content-Type", "image/png"}}), "image/png");
    EXPECT_EQ(uploadContentType({{"content-type", "text/plain"}, {"Content-Type", "image/png"}}),
              "image/png");
    EXPECT_EQ(uploadContentType({{"content-type", "text/plain"}}), "text/plain");
    EXPECT_EQ(uploadContentType({{"CONTENT-TYPE", "text/plain"}}), std::nullopt);
}

TEST(UploadForm, AcceptsOnlyMediaTypes)
{
    for (const char* valid : {"image/png", "application/vnd.ms-excel", "text/plain; charset=utf-8",
                              "multipart/mixed; boundary=\"a b\"", "application/x.y+json"})
        EXPECT_TRUE(isValidMediaType(QString::fromLatin1(valid))) << valid;
    for (const char* invalid : {"", "image", "image/", "/png", "image/png\r\nX-Evil: 1",
                                "text/plain; charset", "im age/png", "image/png;"})
        EXPECT_FALSE(isValidMediaType(QString::fromLatin1(invalid))) << invalid;
}
