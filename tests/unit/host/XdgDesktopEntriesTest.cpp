#include "host/platform/linux/XdgDesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace parlino::host;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString valueOf(const QString& entryText, const QString& key)
{
    for (const QString& line : entryText.split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

class XdgDesktopEntriesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    XdgDirs dirs() const { return {m_root.filePath("config"), m_root.filePath("data")}; }

    QTemporaryDir m_root;
};

} // namespace

TEST(DesktopExecTest, ArgumentsAreQuotedByTheDesktopEntryRules)
{
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/parlino", "/usr/bin/parlino"},
        {"--hidden", "--hidden"},
        {"/home/a b/parlino", "\"/home/a b/parlino\""},
        {"/opt/it's", "\"/opt/it's\""},
        // A backslash is escaped for the quoting, then again for the string value.
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/$HOME/\"x\"/`y`", "\"/opt/\\\\$HOME/\\\\\"x\\\\\"/\\\\`y\\\\`\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/a b%u", "\"/opt/a b%%u\""},
        {"", "\"\""},
    };
    for (const auto& [raw, quoted] : cases)
        EXPECT_EQ(quoteExecArgument(raw), quoted) << raw.toStdString();
    EXPECT_EQ(execValue("/home/a b/parlino", {}, "%u"), "\"/home/a b/parlino\" %u");
    EXPECT_EQ(execValue("/usr/bin/parlino", {"--hidden"}), "/usr/bin/parlino --hidden");
}

TEST(DesktopExecTest, TheSchemeHandlerIsSetInDefaultApplicationsAndNothingElseChanges)
{
    const QString mime = "x-scheme-handler/parlino";
    const QString id = "app.desktop";
    EXPECT_EQ(withDefaultApplication("", mime, id),
              "[Default Applications]\nx-scheme-handler/parlino=app.desktop\n");
    EXPECT_EQ(withDefaultApplication("[Added Associations]\ntext/plain=ed.desktop;\n", mime, id),
              "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
              "x-scheme-handler/parlino=app.desktop\n");
    EXPECT_EQ(withDefaultApplication("[Default Applications]\ntext/html=web.desktop\n\n"
                                     "[Added Associations]\nx=y\n",
                                     mime, id),
              "[Default Applications]\ntext/html=web.desktop\n"
              "x-scheme-handler/parlino=app.desktop\n\n[Added Associations]\nx=y\n");
    EXPECT_EQ(
        withDefaultApplication("[Default Applications]\nx-scheme-handler/parlino=old.desktop\n"
                               "text/html=web.desktop\n",
                               mime, id),
        "[Default Applications]\nx-scheme-handler/parlino=app.desktop\n"
        "text/html=web.desktop\n");
}

TEST_F(XdgDesktopEntriesTest, AutostartComesAndGoesWithItsFile)
{
    XdgDesktopEntries entries(dirs(), "/home/a b/.local/bin/parlino");
    EXPECT_FALSE(entries.isAutostartEnabled());
    ASSERT_TRUE(entries.setAutostartEnabled(true));
    EXPECT_TRUE(entries.isAutostartEnabled());
    EXPECT_TRUE(entries.autostartEntryPath().startsWith(m_root.filePath("config/autostart/")));
    const QString text = readText(entries.autostartEntryPath());
    EXPECT_EQ(valueOf(text, "Name"), "Parlino");
    EXPECT_EQ(valueOf(text, "Type"), "Application");
    EXPECT_EQ(valueOf(text, "Exec"), "\"/home/a b/.local/bin/parlino\" --hidden");
    // Twice on is still on; off twice is still off.
    EXPECT_TRUE(entries.setAutostartEnabled(true));
    ASSERT_TRUE(entries.setAutostartEnabled(false));
    EXPECT_FALSE(entries.isAutostartEnabled());
    EXPECT_FALSE(QFile::exists(entries.autostartEntryPath()));
    EXPECT_TRUE(entries.setAutostartEnabled(false));
    // Nothing but the entry was left in the folder.
    EXPECT_TRUE(QDir(m_root.filePath("config/autostart"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

TEST_F(XdgDesktopEntriesTest, AReadOnlyFolderFailsAndLeavesNothingBehind)
{
    if (geteuid() == 0) {
        // Root writes through permissions; a file where the folder should be blocks it instead.
        QFile blocker(m_root.filePath("config"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir().mkpath(m_root.filePath("config")));
        QFile::setPermissions(m_root.filePath("config"), QFile::ReadOwner | QFile::ExeOwner);
    }
    XdgDesktopEntries entries(dirs(), "/usr/bin/parlino");
    EXPECT_FALSE(entries.setAutostartEnabled(true));
    EXPECT_FALSE(entries.isAutostartEnabled());
    EXPECT_FALSE(entries.registerUrlScheme());
    QFile::setPermissions(m_root.filePath("config"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(XdgDesktopEntriesTest, TheLinkHandlerEntryNamesTheSchemeAndBecomesTheDefault)
{
    ASSERT_TRUE(QDir().mkpath(m_root.filePath("config")));
    QFile mimeApps(m_root.filePath("config/mimeapps.list"));
    ASSERT_TRUE(mimeApps.open(QIODevice::WriteOnly));
    mimeApps.write("[Default Applications]\ntext/html=web.desktop\n");
    mimeApps.close();

    XdgDesktopEntries entries(dirs(), "/home/a b/parlino");
    ASSERT_TRUE(entries.registerUrlScheme());
    const QString text = readText(entries.applicationEntryPath());
    EXPECT_TRUE(entries.applicationEntryPath().startsWith(m_root.filePath("data/applications/")));
    EXPECT_EQ(valueOf(text, "Exec"), "\"/home/a b/parlino\" %u");
    EXPECT_EQ(valueOf(text, "MimeType"), "x-scheme-handler/parlino;");
    EXPECT_EQ(readText(entries.mimeAppsPath()),
              "[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/parlino=" +
                  XdgDesktopEntries::desktopId() + "\n");
    // A second registration changes nothing.
    ASSERT_TRUE(entries.registerUrlScheme());
    EXPECT_EQ(readText(entries.mimeAppsPath()).count("x-scheme-handler/parlino"), 1);
}

TEST(DesktopExecTest, EntriesOfAPerUserInstallStartTheCurrentVersion)
{
    const XdgDirs dirs{"/home/u/.config", "/home/u/.local/share"};
    EXPECT_EQ(launcherPath(dirs, "/home/u/.local/share/parlino/versions/0.2.0/bin/parlino"),
              "/home/u/.local/share/parlino/current/bin/parlino");
    EXPECT_EQ(launcherPath(dirs, "/usr/bin/parlino"), "/usr/bin/parlino");
}
