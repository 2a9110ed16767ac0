#include "host/platform/linux/XdgDesktopEntries.h"

#include "BuildConfig.h"
#include "host/LaunchArguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace parlino::host {

namespace {

const QString kSchemeMime = QStringLiteral("x-scheme-handler/parlino");

QString homeFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + u'/' + fallback;
}

QByteArray applicationEntry(const QString& exec)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(QString::fromLatin1(build::kProductName));
    text += QStringLiteral("Exec=%1\n").arg(exec);
    text += QStringLiteral("Icon=%1\n").arg(QString::fromLatin1(build::kAppId));
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Network;Chat;InstantMessaging;\n");
    text += QStringLiteral("MimeType=%1;\n").arg(kSchemeMime);
    text += QStringLiteral("StartupWMClass=%1\n").arg(QString::fromLatin1(build::kProductName));
    return text.toUtf8();
}

QByteArray autostartEntry(const QString& exec)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(QString::fromLatin1(build::kProductName));
    text += QStringLiteral("Exec=%1\n").arg(exec);
    text += QStringLiteral("Icon=%1\n").arg(QString::fromLatin1(build::kAppId));
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

} // namespace

XdgDirs XdgDirs::fromEnvironment()
{
    return {homeFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
            homeFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))};
}

QString quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        // Inside double quotes, these four take a backslash.
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // A literal percent sign is written twice, or it would start a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The key's value is a string: its own escapes come on top of the quoting.
    QString escaped;
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString execValue(const QString& program, const QStringList& arguments, const QString& fieldCode)
{
    QStringList parts{quoteExecArgument(program)};
    for (const QString& argument : arguments)
        parts.append(quoteExecArgument(argument));
    if (!fieldCode.isEmpty())
        parts.append(fieldCode);
    return parts.join(u' ');
}

QString withDefaultApplication(const QString& text, const QString& mimeType,
                               const QString& desktopId)
{
    const QString section = QStringLiteral("[Default Applications]");
    const QString entry = mimeType + u'=' + desktopId;
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == section) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines.append(QString());
        lines.append(section);
        lines.append(entry);
        return lines.join(u'\n') + u'\n';
    }
    qsizetype end = sectionAt + 1;
    while (end < lines.size() && !lines.at(end).trimmed().startsWith(u'['))
        ++end;
    for (qsizetype i = sectionAt + 1; i < end; ++i) {
        const QString key = lines.at(i).section(u'=', 0, 0).trimmed();
        if (key == mimeType) {
            lines[i] = entry;
            return lines.join(u'\n') + u'\n';
        }
    }
    // After the section's last entry, before any blank lines that close it.
    qsizetype insertAt = end;
    while (insertAt > sectionAt + 1 && lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, entry);
    return lines.join(u'\n') + u'\n';
}

QString launcherPath(const XdgDirs& dirs, const QString& runningExecutable)
{
    const QString root = dirs.dataHome + QStringLiteral("/parlino/");
    if (runningExecutable.startsWith(root + QStringLiteral("versions/")))
        return root + QStringLiteral("current/bin/parlino");
    return runningExecutable;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
        existing.readAll() == bytes)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

XdgDesktopEntries::XdgDesktopEntries(XdgDirs dirs, QString executable)
    : m_dirs(std::move(dirs))
    , m_executable(std::move(executable))
{}

QString XdgDesktopEntries::desktopId()
{
    return QString::fromLatin1(build::kAppId) + QStringLiteral(".desktop");
}

QString XdgDesktopEntries::applicationEntryPath() const
{
    return m_dirs.dataHome + QStringLiteral("/applications/") + desktopId();
}

QString XdgDesktopEntries::autostartEntryPath() const
{
    return m_dirs.configHome + QStringLiteral("/autostart/") + desktopId();
}

QString XdgDesktopEntries::mimeAppsPath() const
{
    return m_dirs.configHome + QStringLiteral("/mimeapps.list");
}

bool XdgDesktopEntries::registerUrlScheme()
{
    if (!writeFileAtomically(applicationEntryPath(),
                             applicationEntry(execValue(m_executable, {}, QStringLiteral("%u")))))
        return false;
    QString current;
    QFile existing(mimeAppsPath());
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        current = QString::fromUtf8(existing.readAll());
    }
    const QString updated = withDefaultApplication(current, kSchemeMime, desktopId());
    if (updated == current)
        return true;
    return writeFileAtomically(mimeAppsPath(), updated.toUtf8());
}

bool XdgDesktopEntries::isAutostartEnabled() const
{
    return QFileInfo::exists(autostartEntryPath());
}

bool XdgDesktopEntries::setAutostartEnabled(bool enabled)
{
    if (!enabled) {
        QFile entry(autostartEntryPath());
        return !entry.exists() || entry.remove();
    }
    return writeFileAtomically(
        autostartEntryPath(),
        autostartEntry(execValue(m_executable, {QString::fromLatin1(kHiddenArgument)})));
}

} // namespace parlino::host
