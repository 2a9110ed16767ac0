// Checks the shipped dictionaries: same key set in both languages, exactly the fixed key list,
// every value filled into an English text also filled into its Turkish text, and no English text
// left untranslated in the Turkish table.
#include "i18n/Dictionary.h"
#include "i18n/MessageTemplates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <TestUtil.h>
#include <gtest/gtest.h>

namespace {

using parlino::test::sourcePath;

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QStringList lines;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

QJsonObject readDictionary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ADD_FAILURE() << path.toStdString()
                      << " is not a JSON object: " << error.errorString().toStdString();
        return {};
    }
    return document.object();
}

QSet<QString> slotNames(const QString& text)
{
    static const QRegularExpression slot(QStringLiteral(R"(\{([A-Za-z0-9_]+)\})"));
    QSet<QString> names;
    for (auto it = slot.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

std::string listed(QStringList items, qsizetype limit = 40)
{
    items.sort();
    const qsizetype total = items.size();
    if (total > limit)
        items = items.mid(0, limit) << QStringLiteral("... (%1 in all)").arg(total);
    return items.join(QStringLiteral("\n  ")).toStdString();
}

class DictionaryFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_fixed = readLines(sourcePath(QStringLiteral("tests/fixtures/i18n/keys.txt")));
        m_own = readLines(sourcePath(QStringLiteral("tests/fixtures/i18n/client-keys.txt")));
        m_expected = m_fixed + m_own;
        m_english = readDictionary(sourcePath(QStringLiteral("src/i18n/en.json")));
        m_turkish = readDictionary(sourcePath(QStringLiteral("src/i18n/tr.json")));
    }

    QStringList m_fixed; // the product's own keys, as given
    QStringList m_own;   // texts the client adds for what the product leaves unsaid
    QStringList m_expected;
    QJsonObject m_english;
    QJsonObject m_turkish;
};

TEST_F(DictionaryFiles, KeyListHasTheFixedSize)
{
    EXPECT_EQ(m_fixed.size(), 1356);
    // A client key never reuses or shadows a given one.
    EXPECT_EQ(QSet<QString>(m_expected.begin(), m_expected.end()).size(), m_expected.size());
}

TEST_F(DictionaryFiles, BothHoldExactlyTheKeyList)
{
    const QSet<QString> expected(m_expected.begin(), m_expected.end());
    for (const auto& [name, table] : {std::pair{"en.json", &m_english}, {"tr.json", &m_turkish}}) {
        const QStringList keys = table->keys();
        const QSet<QString> present(keys.begin(), keys.end());
        EXPECT_TRUE((expected - present).isEmpty())
            << name << " lacks:\n  " << listed((expected - present).values());
        EXPECT_TRUE((present - expected).isEmpty())
            << name << " has keys outside the list:\n  " << listed((present - expected).values());
    }
}

TEST_F(DictionaryFiles, EveryEntryIsNonEmptyText)
{
    for (const auto& [name, table] : {std::pair{"en.json", &m_english}, {"tr.json", &m_turkish}}) {
        QStringList bad;
        for (auto it = table->begin(); it != table->end(); ++it)
            if (!it.value().isString() || it.value().toString().trimmed().isEmpty())
                bad << it.key();
        EXPECT_TRUE(bad.isEmpty()) << name << " has empty or non-text entries:\n  " << listed(bad);
    }
}

TEST_F(DictionaryFiles, TurkishCarriesEveryEnglishSlot)
{
    QStringList bad;
    for (auto it = m_english.begin(); it != m_english.end(); ++it) {
        const QSet<QString> english = slotNames(it.value().toString());
        const QSet<QString> turkish = slotNames(m_turkish.value(it.key()).toString());
        if (!m_turkish.contains(it.key()))
            continue; // reported by BothHoldExactlyTheKeyList
        const QSet<QString> missing = english - turkish;
        if (!missing.isEmpty())
            bad << it.key() + QStringLiteral(": ") + QStringList(missing.values()).join(u',');
    }
    EXPECT_TRUE(bad.isEmpty()) << "Turkish entries missing slots:\n  " << listed(bad);
}

TEST_F(DictionaryFiles, SlotsAreThoseTheTemplatesTake)
{
    QStringList bad;
    for (const auto& [name, table] : {std::pair{"en", &m_english}, {"tr", &m_turkish}}) {
        for (auto it = table->begin(); it != table->end(); ++it) {
            const auto* rule = parlino::i18n::findTemplate(it.key());
            for (const QString& slot : slotNames(it.value().toString()))
                if (!rule || !rule->declares(slot))
                    bad << QStringLiteral("%1 %2: {%3}").arg(QLatin1String(name), it.key(), slot);
        }
    }
    EXPECT_TRUE(bad.isEmpty()) << "slots no template declares:\n  " << listed(bad);
}

TEST_F(DictionaryFiles, TurkishIsTranslated)
{
    const QStringList allowed =
        readLines(sourcePath(QStringLiteral("tests/fixtures/i18n/same-in-both.txt")));
    static const QRegularExpression letter(QStringLiteral(R"(\p{L})"));
    static const QRegularExpression slot(QStringLiteral(R"(\{[A-Za-z0-9_]+\})"));
    QStringList untranslated;
    for (auto it = m_turkish.begin(); it != m_turkish.end(); ++it) {
        const QString text = it.value().toString();
        if (text != m_english.value(it.key()).toString() || allowed.contains(it.key()))
            continue;
        if (!QString(text).remove(slot).contains(letter))
            continue; // symbols, numbers and slots read the same everywhere
        untranslated << it.key() + QStringLiteral(" = \"") + text + u'"';
    }
    EXPECT_TRUE(untranslated.isEmpty())
        << "Turkish entries equal to English:\n  " << listed(untranslated);
}

TEST_F(DictionaryFiles, CompiledInTablesAreTheSourceFiles)
{
    for (const char* name : {"en.json", "tr.json"}) {
        QFile source(sourcePath(QStringLiteral("src/i18n/") + QLatin1String(name)));
        QFile resource(QStringLiteral(":/i18n/") + QLatin1String(name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(source.readAll(), resource.readAll()) << name;
    }
    const auto& builtin = parlino::i18n::Dictionary::builtin();
    EXPECT_EQ(builtin.table(parlino::i18n::Language::En).size(), m_english.size());
    EXPECT_EQ(builtin.table(parlino::i18n::Language::Tr).size(), m_turkish.size());
}

} // namespace
