#include "host/updater/ArchiveUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <array>
#include <cstring>
#include <zlib.h>

namespace parlino::host {

namespace {

constexpr qsizetype kBlock = 512;

// The decompressed bytes of a gzip file, read in order.
class GzipStream
{
public:
    explicit GzipStream(const QString& path)
        : m_file(path)
    {
        m_open = m_file.open(QIODevice::ReadOnly) && inflateInit2(&m_zip, 16 + MAX_WBITS) == Z_OK;
        m_zipReady = m_open;
    }
    ~GzipStream()
    {
        if (m_zipReady)
            inflateEnd(&m_zip);
    }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    bool isOpen() const { return m_open; }
    bool failed() const { return m_failed; }

    // Exactly `size` bytes, or false at the end or on damage.
    bool read(char* out, qsizetype size)
    {
        while (size > 0) {
            if (m_pending.isEmpty() && !refill())
                return false;
            const qsizetype n = std::min(size, m_pending.size() - m_offset);
            std::memcpy(out, m_pending.constData() + m_offset, size_t(n));
            out += n;
            size -= n;
            m_offset += n;
            if (m_offset == m_pending.size()) {
                m_pending.clear();
                m_offset = 0;
            }
        }
        return true;
    }

private:
    bool refill()
    {
        if (m_ended)
            return false;
        m_pending.resize(256 * 1024);
        m_zip.next_out = reinterpret_cast<Bytef*>(m_pending.data());
        m_zip.avail_out = uInt(m_pending.size());
        while (m_zip.avail_out == uInt(m_pending.size())) {
            if (m_zip.avail_in == 0) {
                m_input = m_file.read(256 * 1024);
                if (m_input.isEmpty()) {
                    m_failed = true; // ended inside the stream
                    m_pending.clear();
                    return false;
                }
                m_zip.next_in = reinterpret_cast<Bytef*>(m_input.data());
                m_zip.avail_in = uInt(m_input.size());
            }
            const int status = inflate(&m_zip, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (status != Z_OK) {
                m_failed = true;
                m_pending.clear();
                return false;
            }
        }
        m_pending.resize(m_pending.size() - qsizetype(m_zip.avail_out));
        m_offset = 0;
        return !m_pending.isEmpty();
    }

    QFile m_file;
    z_stream m_zip{};
    bool m_open = false;
    bool m_zipReady = false;
    bool m_ended = false;
    bool m_failed = false;
    QByteArray m_input;
    QByteArray m_pending;
    qsizetype m_offset = 0;
};

QByteArray field(const char* header, int offset, int size)
{
    const char* start = header + offset;
    const void* end = std::memchr(start, '\0', size_t(size));
    return QByteArray(start, end ? int(static_cast<const char*>(end) - start) : size);
}

std::optional<qint64> octal(const char* header, int offset, int size)
{
    // Large sizes in base-256 are refused: no release file comes near 8 GiB.
    const QByteArray text = field(header, offset, size).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 8);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

bool checksumMatches(const char* header)
{
    const auto stored = octal(header, 148, 8);
    if (!stored)
        return false;
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum == *stored;
}

// "path" and "linkpath" of a pax extended header.
void readPax(const QByteArray& records, QString& path, QString& linkPath)
{
    qsizetype at = 0;
    while (at < records.size()) {
        const qsizetype space = records.indexOf(' ', at);
        if (space < 0)
            return;
        bool ok = false;
        const qsizetype length = records.mid(at, space - at).toLongLong(&ok);
        if (!ok || length <= space - at || at + length > records.size())
            return;
        const QByteArray record = records.mid(space + 1, length - (space - at) - 2);
        const qsizetype equals = record.indexOf('=');
        if (equals > 0) {
            const QByteArray key = record.left(equals);
            const QString value = QString::fromUtf8(record.mid(equals + 1));
            if (key == "path")
                path = value;
            else if (key == "linkpath")
                linkPath = value;
        }
        at += length;
    }
}

bool insideRoot(const QString& canonicalRoot, const QString& canonicalPath)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + u'/');
}

class Unpacker
{
public:
    Unpacker(const QString& archive, const QString& destination, const UnpackLimits& limits)
        : m_stream(archive)
        , m_destination(destination)
        , m_limits(limits)
    {}

    std::optional<QString> run()
    {
        if (!m_stream.isOpen())
            return QStringLiteral("the archive cannot be read");
        if (QFileInfo::exists(m_destination) || QFileInfo(m_destination).isSymLink())
            return QStringLiteral("the folder to unpack into already exists");
        if (!QDir().mkpath(m_destination))
            return QStringLiteral("the folder to unpack into cannot be made");
        m_root = QFileInfo(m_destination).canonicalFilePath();
        if (auto error = entries())
            return error;
        // Every link, now that all exist, must resolve to something inside.
        for (const QString& link : m_links) {
            const QString target = QFileInfo(link).canonicalFilePath();
            if (target.isEmpty() || !insideRoot(m_root, target))
                return QStringLiteral("a link leads out of the archive");
        }
        return std::nullopt;
    }

private:
    std::optional<QString> entries()
    {
        std::array<char, kBlock> header{};
        QString longName;
        QString longLink;
        int count = 0;
        while (true) {
            if (!m_stream.read(header.data(), kBlock))
                return QStringLiteral("the archive ends early");
            if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; }))
                return std::nullopt; // end marker
            if (!checksumMatches(header.data()))
                return QStringLiteral("the archive is damaged");
            if (++count > m_limits.maxEntries)
                return QStringLiteral("the archive holds too many entries");
            const auto size = octal(header.data(), 124, 12);
            const auto mode = octal(header.data(), 100, 8);
            if (!size || !mode)
                return QStringLiteral("the archive is damaged");
            m_total += *size;
            if (m_total > m_limits.maxTotalBytes)
                return QStringLiteral("the archive unpacks to too much");
            const char type = header[156];
            if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
                QByteArray data;
                if (!readData(*size, &data))
                    return QStringLiteral("the archive ends early");
                if (type == 'L')
                    longName = QString::fromUtf8(field(data.constData(), 0, int(data.size())));
                else if (type == 'K')
                    longLink = QString::fromUtf8(field(data.constData(), 0, int(data.size())));
                else if (type == 'x')
                    readPax(data, longName, longLink);
                continue;
            }
            QString name = std::exchange(longName, {});
            QString link = std::exchange(longLink, {});
            if (name.isEmpty()) {
                const QByteArray prefix = field(header.data(), 345, 155);
                const QByteArray base = field(header.data(), 0, 100);
                const bool ustar = std::memcmp(header.data() + 257, "ustar", 5) == 0;
                name = QString::fromUtf8(ustar && !prefix.isEmpty() ? prefix + '/' + base : base);
            }
            if (link.isEmpty())
                link = QString::fromUtf8(field(header.data(), 157, 100));
            if (auto error = entry(type, name, link, *mode, *size))
                return error;
        }
    }

    std::optional<QString> entry(char type, const QString& name, const QString& link, qint64 mode,
                                 qint64 size)
    {
        const auto relative = safeEntryPath(name);
        if (!relative)
            return QStringLiteral("an entry names a place outside the archive");
        if (mode & 06000)
            return QStringLiteral("an entry asks for set-id rights");
        const QString path = m_destination + u'/' + *relative;
        if (relative->isEmpty()) {
            // The archive's own top folder.
            return type == '5' ? std::nullopt
                               : std::optional(QStringLiteral("an entry has no name"));
        }
        if (auto error = parentInside(*relative))
            return error;
        if (QFileInfo(path).isSymLink())
            return QStringLiteral("an entry would write through a link");
        const QFile::Permissions rights = permissionsOf(mode);
        switch (type) {
        case '5':
            if (!QDir().mkpath(path))
                return QStringLiteral("a folder could not be made");
            QFile::setPermissions(path, rights | QFile::ExeOwner | QFile::WriteOwner);
            return skip(size);
        case '0':
        case '\0':
        case '7':
            return file(path, size, rights);
        case '2': {
            if (link.isEmpty() || QDir::isAbsolutePath(link))
                return QStringLiteral("a link leads out of the archive");
            // Lexically inside first; the real target is checked once everything exists.
            const QString parent = QFileInfo(*relative).path();
            const auto target = safeEntryPath(
                QDir::cleanPath((parent == QLatin1String(".") ? QString() : parent + u'/') + link));
            if (!target || QDir::cleanPath(parent + u'/' + link).startsWith(QLatin1String("..")))
                return QStringLiteral("a link leads out of the archive");
            if (QFileInfo::exists(path) || !QFile::link(link, path))
                return QStringLiteral("a link could not be made");
            m_links.append(path);
            return skip(size);
        }
        case '1':
            return QStringLiteral("the archive holds a hard link");
        case '3':
        case '4':
            return QStringLiteral("the archive holds a device");
        case '6':
            return QStringLiteral("the archive holds a pipe");
        default:
            return QStringLiteral("the archive holds an entry of an unknown kind");
        }
    }

    // The folder an entry goes into is a real folder inside the destination, links resolved.
    std::optional<QString> parentInside(const QString& relative)
    {
        const QString parent = QFileInfo(relative).path();
        if (parent == QLatin1String("."))
            return std::nullopt;
        const QString parentPath = m_destination + u'/' + parent;
        if (!QDir().mkpath(parentPath))
            return QStringLiteral("a folder could not be made");
        const QString real = QFileInfo(parentPath).canonicalFilePath();
        if (real.isEmpty() || !insideRoot(m_root, real))
            return QStringLiteral("an entry would be written outside the archive");
        return std::nullopt;
    }

    static QFile::Permissions permissionsOf(qint64 mode)
    {
        QFile::Permissions rights = QFile::ReadOwner | QFile::WriteOwner;
        if (mode & 0100)
            rights |= QFile::ExeOwner;
        if (mode & 0040)
            rights |= QFile::ReadGroup;
        if (mode & 0010)
            rights |= QFile::ExeGroup;
        if (mode & 0004)
            rights |= QFile::ReadOther;
        if (mode & 0001)
            rights |= QFile::ExeOther;
        return rights;
    }

    std::optional<QString> file(const QString& path, qint64 size, QFile::Permissions rights)
    {
        if (QFileInfo::exists(path))
            return QStringLiteral("the archive names a file twice");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("a file could not be written");
        std::array<char, 64 * 1024> buffer{};
        qint64 left = size;
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, qint64(buffer.size()));
            if (!m_stream.read(buffer.data(), n) || out.write(buffer.data(), n) != n)
                return QStringLiteral("a file could not be written");
            left -= n;
        }
        out.close();
        out.setPermissions(rights);
        return padding(size);
    }

    bool readData(qint64 size, QByteArray* out)
    {
        if (size > 1024 * 1024)
            return false;
        out->resize(qsizetype(size));
        return m_stream.read(out->data(), size) && !padding(size);
    }

    std::optional<QString> skip(qint64 size)
    {
        std::array<char, kBlock> scratch{};
        for (qint64 left = size; left > 0; left -= kBlock) {
            if (!m_stream.read(scratch.data(), kBlock))
                return QStringLiteral("the archive ends early");
        }
        return std::nullopt;
    }

    std::optional<QString> padding(qint64 size)
    {
        const qint64 rest = (kBlock - size % kBlock) % kBlock;
        std::array<char, kBlock> scratch{};
        if (rest > 0 && !m_stream.read(scratch.data(), rest))
            return QStringLiteral("the archive ends early");
        return std::nullopt;
    }

    GzipStream m_stream;
    QString m_destination;
    QString m_root;
    UnpackLimits m_limits;
    qint64 m_total = 0;
    QStringList m_links;
};

} // namespace

std::optional<QString> safeEntryPath(const QString& name)
{
    if (name.startsWith(u'/') || name.contains(QChar(u'\0')) || name.contains(u'\\'))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        parts.append(part);
    }
    return parts.join(u'/');
}

std::optional<QString> unpackTarGz(const QString& archivePath, const QString& destination,
                                   const UnpackLimits& limits)
{
    const bool existed = QFileInfo::exists(destination) || QFileInfo(destination).isSymLink();
    std::optional<QString> error = Unpacker(archivePath, destination, limits).run();
    if (error && !existed)
        QDir(destination).removeRecursively();
    return error;
}

} // namespace parlino::host
