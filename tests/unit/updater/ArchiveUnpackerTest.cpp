/*
 * Builds tar archives in memory from Entry lists, gzips them with zlib into a temporary folder,
 * and checks what unpackTarGz does with them. A well-formed release tree must unpack with its
 * modes, inside symlinks and GNU long names. Hostile entries, damaged or over-limit archives, and
 * a target that already exists must each give an error. The fixture's unpack always writes
 * release.tar.gz and unpacks it into the same partial folder under that temporary directory. A
 * returned value is read as the error message, and an empty optional as success.
 */
#include "host/updater/ArchiveUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace parlino::host;

namespace {

// One archive member as the helpers write it. type is the ustar type flag ('0' file, '2' symlink,
// '5' folder in the tree below), mode goes into the octal mode field and link into the link-name
// field.
struct Entry
{
    QByteArray name;
    char type = '0';
    QByteArray data;
    int mode = 0644;
    QByteArray link;
};

// Builds one 512-byte ustar header: name and link are cut to 100 bytes and numeric fields are
// zero-padded octal. The checksum is the byte sum of the block, taken while its own field holds
// spaces, as the ustar format requires.
QByteArray header(const Entry& entry, char type, const QByteArray& name, qint64 size)
{
    QByteArray block(512, '\0');
    std::memcpy(block.data(), name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    // Writes width-1 octal digits and leaves the last byte as the block's NUL, so mode 0644 in an
    // 8-byte field becomes "0000644" followed by NUL.
    const auto octalField = [&block](int offset, int width, qint64 value) {
        const QByteArray text = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        std::memcpy(block.data() + offset, text.constData(), size_t(width - 1));
    };
    octalField(100, 8, entry.mode);
    octalField(108, 8, 0);
    octalField(116, 8, 0);
    octalField(124, 12, size);
    octalField(136, 12, 0);
    block[156] = type;
    std::memcpy(block.data() + 157, entry.link.constData(),
                size_t(std::min<qsizetype>(entry.link.size(), 100)));
    // Magic "ustar" with its NUL, then version "00": the two literals join, and exactly those 8
    // bytes are copied.
    std::memcpy(block.data() + 257,
                "ustar\0"
                "00",
                8);
    // The checksum field counts as eight spaces while summing; casting to unsigned char keeps
    // bytes above 127 from adding negative values.
    std::memset(block.data() + 148, ' ', 8);
    qint64 sum = 0;
    for (char c : block)
        sum += static_cast<unsigned char>(c);
    // Six octal digits, then NUL at 154; byte 155 keeps the space left by the memset.
    const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(block.data() + 148, checksum.constData(), 6);
    block[154] = '\0';
    return block;
}

QByteArray padded(const QByteArray& data)
{
    // Pads to the next 512-byte boundary; the outer % 512 gives exact multiples and empty data no
    // padding. For example, 368 bytes gain 144, and 512 gain none.
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

// For each entry writes a header and the padded data, then two zero blocks (1024 bytes) as the
// end-of-archive marker.
QByteArray tarOf(const QList<Entry>& entries)
{
    QByteArray tar;
    for (const Entry& entry : entries) {
        if (entry.name.size() > 100) {
            // GNU long name first, then the entry with its name cut.
            tar += header(entry, 'L', "././@LongLink", entry.name.size() + 1);
            tar += padded(entry.name + '\0');
        }
        // The ordinary header carries only the first 100 bytes of the name; a reader that honours
        // the preceding long-name record uses the full one.
        tar += header(entry, entry.type, entry.name.left(100), entry.data.size());
        tar += padded(entry.data);
    }
    return tar + QByteArray(1024, '\0');
}

// True only when gzclose reports Z_OK and gzwrite reported every byte as written.
bool writeGzip(const QString& path, const QByteArray& data)
{
    gzFile file = gzopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return false;
    const int written = gzwrite(file, data.constData(), unsigned(data.size()));
    return gzclose(file) == Z_OK && written == data.size();
}

class ArchiveUnpackerTest : public testing::Test
{
protected:
    // Stops the test at once if the temporary directory could not be created, since every path
    // below lives in it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a failed write
    // still lets unpackTarGz run and report.
    std::optional<QString> unpack(const QList<Entry>& entries)
    {
        const QString archive = m_dir.filePath("release.tar.gz");
        EXPECT_TRUE(writeGzip(archive, tarOf(entries)));
        return unpackTarGz(archive, target());
    }
    // The fixture never creates versions/, so a successful unpack here also shows that the missing
    // parent gets created.
    QString target() const { return m_dir.filePath("versions/.0.2.0.partial"); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ArchiveUnpackerTest, AReleaseTreeUnpacksWithItsRightsAndInsideLinks)
{
    // 6 + 120 + 4 = 130 bytes, over the 100-byte field, so tarOf puts a long-name record in front.
    const QByteArray longName = "share/" + QByteArray(120, 'n') + ".txt";
    const QList<Entry> tree = {
        {"./", '5', {}, 0755},
        {"bin/", '5', {}, 0755},
        {"bin/parlino", '0', "#!/bin/sh\necho 0.2.0\n", 0755},
        {"lib/parlino/libparlino-voice.so.1", '0', QByteArray(70000, 'v'), 0644},
        {"lib/parlino/libparlino-voice.so", '2', {}, 0777, "libparlino-voice.so.1"},
    };
    const auto error = unpack(tree);
    ASSERT_FALSE(error) << error->toStdString();
    QFile binary(target() + "/bin/parlino");
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    EXPECT_EQ(binary.readAll(), "#!/bin/sh\necho 0.2.0\n");
    EXPECT_TRUE(binary.permissions() & QFile::ExeOwner);
    // 70000 bytes span 137 blocks with 144 bytes of padding, which must not end up in the file.
    EXPECT_EQ(QFileInfo(target() + "/lib/parlino/libparlino-voice.so.1").size(), 70000);
    // symLinkTarget resolves the relative link against the link's own folder, so both sides are
    // absolute paths.
    EXPECT_EQ(QFileInfo(target() + "/lib/parlino/libparlino-voice.so").symLinkTarget(),
              QFileInfo(target() + "/lib/parlino/libparlino-voice.so.1").absoluteFilePath());

    // Removed first because an existing target folder is refused (see the last test).
    QDir(target()).removeRecursively();
    ASSERT_FALSE(unpack({{longName, '0', "long"}}));
    EXPECT_TRUE(QFileInfo::exists(target() + "/" + QString::fromUtf8(longName)));
}

TEST_F(ArchiveUnpackerTest, HostileEntriesAreRefusedAndNothingStays)
{
    const QString outside = m_dir.filePath("outside");
    struct Case
    {
        const char* what;
        QList<Entry> entries;
    };
    // In "link whose real target leaves", "../../d/.." seen from a/b reads as d/.. and lexically
    // stays at the root. Because d is a link to ".", it really resolves to the target's parent.
    const Case cases[] = {
        {"absolute name", {{"/tmp/parlino-owned", '0', "x"}}},
        {"parent folder", {{"../outside", '0', "x"}}},
        {"parent inside the name", {{"bin/../../outside", '0', "x"}}},
        {"link to an absolute path", {{"bin", '2', {}, 0777, "/etc"}}},
        {"link leading up", {{"up", '2', {}, 0777, "../outside"}}},
        {"file through a link leading out",
         {{"sub/", '5', {}, 0755},
          {"sub/up", '2', {}, 0777, "../.."},
          {"sub/up/outside", '0', "x"}}},
        {"link whose real target leaves",
         {{"d", '2', {}, 0777, "."},
          {"a/b/", '5', {}, 0755},
          {"a/b/x", '2', {}, 0777, "../../d/.."}}},
        {"hard link", {{"hard", '1', {}, 0644, "/etc/passwd"}}},
        {"character device", {{"tty", '3', {}, 0644}}},
        {"block device", {{"disk", '4', {}, 0644}}},
        {"pipe", {{"fifo", '6', {}, 0644}}},
        {"set-user-id", {{"bin/su", '0', "x", 04755}}},
        {"set-group-id", {{"bin/sg", '0', "x", 02755}}},
        {"same file twice", {{"a", '0', "x"}, {"a", '0', "y"}}},
    };
    for (const Case& c : cases) {
        const auto error = unpack(c.entries);
        EXPECT_TRUE(error) << c.what;
        // The target must be gone afterwards. exists follows links and reads a dangling one as
        // missing, so isSymLink also catches a leftover link.
        EXPECT_FALSE(QFileInfo::exists(target()) || QFileInfo(target()).isSymLink()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
        EXPECT_FALSE(QFileInfo::exists("/tmp/parlino-owned")) << c.what;
    }
}

TEST_F(ArchiveUnpackerTest, DamagedOrOversizedArchivesAreRefused)
{
    const QString archive = m_dir.filePath("release.tar.gz");
    // One 4000-byte file: a 512-byte header, 4096 bytes of padded data and 1024 end bytes, 5632 in
    // all.
    QByteArray tar = tarOf({{"bin/parlino", '0', QByteArray(4000, 'p'), 0755}});
    // Cut short.
    ASSERT_TRUE(writeGzip(archive, tar.left(1500)));
    // The first 1500 bytes keep the header and only 988 of the 4000 data bytes.
    EXPECT_TRUE(unpackTarGz(archive, target()));
    EXPECT_FALSE(QFileInfo::exists(target()));
    // A header whose checksum is off.
    QByteArray bad = tar;
    // Byte 10 is in the name field, so the stored checksum no longer matches the block.
    bad[10] = 'Z';
    ASSERT_TRUE(writeGzip(archive, bad));
    EXPECT_TRUE(unpackTarGz(archive, target()));
    // Not gzip at all.
    QFile plain(archive);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(tar);
    plain.close();
    // The same tar written raw, with no gzip wrapper.
    EXPECT_TRUE(unpackTarGz(archive, target()));
    // More than the limit allows.
    ASSERT_TRUE(writeGzip(archive, tar));
    // The well-formed archive that unpacks under the default limits is refused under
    // UnpackLimits{1000, 10} and leaves no target.
    EXPECT_TRUE(unpackTarGz(archive, target(), UnpackLimits{1000, 10}));
    EXPECT_FALSE(QFileInfo::exists(target()));
    // A folder that is already there is never unpacked into.
    ASSERT_TRUE(QDir().mkpath(target()));
    EXPECT_TRUE(unpackTarGz(archive, target()));
    // The folder that was already there is left in place.
    EXPECT_TRUE(QFileInfo(target()).isDir());
}
