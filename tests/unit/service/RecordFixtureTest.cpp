/*
 * Runs each record's normaliser over JSON fixture files and checks that the result equals the
 * expected JSON and is unchanged by a second pass. loadCases reads every *.json file in the
 * fixtures folder, allCases keeps that list for the parameterised suite and the catalog tests, and
 * findRecord maps each case's record name to its catalog entry. The catalog tests then require a
 * full fixture for every record and unique record names.
 */
#include "TestUtil.h"
#include "service/records/RecordCatalog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace parlino::service;

namespace {

// One case of tests/fixtures/records/*.json: a record name, the JSON the service might send and
// what the client must make of it ("expect"; the input itself when left out).
struct FixtureCase
{
    QString file;
    QString name;
    QString record;
    // Marks the fixture that names every field of its record, which EveryRecordHasAFullFixture
    // counts.
    bool full = false;
    QJsonValue input;
    QJsonValue expect;
};

// Lets gtest print a case as "file: name" instead of its raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os)
{
    *os << c.file.toStdString() << ": " << c.name.toStdString();
}

// Unreadable files are skipped, and a file that is not a JSON array gives no cases since array()
// is then empty.
QList<FixtureCase> loadCases()
{
    QList<FixtureCase> cases;
    const QDir dir(parlino::test::sourcePath(QStringLiteral("tests/fixtures/records")));
    for (const QString& fileName : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue& item : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject o = item.toObject();
            FixtureCase c{fileName,
                          o.value("case").toString(),
                          o.value("record").toString(),
                          o.value("full").toBool(),
                          o.value("input"),
                          o.contains("expect") ? o.value("expect") : o.value("input")};
            cases.append(c);
        }
    }
    return cases;
}

const QList<FixtureCase>& allCases()
{
    // A function-local static, so the files are read once, on first use while
    // INSTANTIATE_TEST_SUITE_P registers the tests.
    static const QList<FixtureCase> cases = loadCases();
    return cases;
}

// A QJsonDocument holds only an object or array, so a scalar is wrapped in a one-element array: 5
// prints as "[5]".
std::string compact(const QJsonValue& v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// Keeps ASCII letters and digits and appends the index, so a case named "Ada's name" at index 3
// becomes "Adasname_3"; the index keeps names unique and non-empty.
std::string caseName(const ::testing::TestParamInfo<FixtureCase>& info)
{
    std::string out;
    for (QChar ch : info.param.name) {
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            out += char(ch.unicode());
    }
    return out + "_" + std::to_string(info.index);
}

} // namespace

class RecordFixtureTest : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(RecordFixtureTest, ReadsAsExpected)
{
    const FixtureCase& c = GetParam();
    const RecordEntry* entry = findRecord(c.record);
    ASSERT_NE(entry, nullptr) << "unknown record " << c.record.toStdString();
    EXPECT_EQ(compact(entry->normalise(c.input)), compact(c.expect)) << c.file.toStdString();
}

// Normalising the expected JSON must give it back unchanged, so the normaliser is stable on its
// own output.
TEST_P(RecordFixtureTest, SurvivesWriteAndReadBack)
{
    const FixtureCase& c = GetParam();
    const RecordEntry* entry = findRecord(c.record);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->roundTrips(c.input));
    // What the client writes, it reads back unchanged.
    EXPECT_EQ(compact(entry->normalise(c.expect)), compact(c.expect));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordFixtureTest, ::testing::ValuesIn(allCases()), caseName);

// Each record needs one fixture naming every field, so a field dropped from a record's table or
// misspelt shows up as a difference.
TEST(RecordCatalogTest, EveryRecordHasAFullFixture)
{
    // Collects the records that have at least one full fixture; every catalog entry must appear
    // here.
    QSet<QString> covered;
    for (const FixtureCase& c : allCases()) {
        if (c.full)
            covered.insert(c.record);
    }
    for (const RecordEntry& entry : recordCatalog())
        EXPECT_TRUE(covered.contains(entry.name)) << entry.name.toStdString();
}

// Each repeat of a name is reported once, with the name in the failure text.
TEST(RecordCatalogTest, NamesAreUnique)
{
    QSet<QString> names;
    for (const RecordEntry& entry : recordCatalog()) {
        EXPECT_FALSE(names.contains(entry.name)) << entry.name.toStdString();
        names.insert(entry.name);
    }
}
