#pragma once

// Desktop entries under the XDG base directories: the application entry that handles
// x-scheme-handler/parlino (made the default in mimeapps.list) and the autostart entry. Every file
// is replaced atomically, so a reader never sees half of one.

#include "host/platform/DesktopEntries.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::host {

struct XdgDirs
{
    QString configHome; // $XDG_CONFIG_HOME, else ~/.config
    QString dataHome;   // $XDG_DATA_HOME, else ~/.local/share

    static XdgDirs fromEnvironment();
};

// One argument of an Exec key, quoted by the Desktop Entry rules when it needs it, then escaped
// for the string value the key holds.
QString quoteExecArgument(const QString& argument);
// The whole Exec value; `fieldCode` ("%u") follows unquoted when given.
QString execValue(const QString& program, const QStringList& arguments,
                  const QString& fieldCode = {});
// `text` with the default handler of `mimeType` set to `desktopId` in [Default Applications],
// the rest of the file as it was.
QString withDefaultApplication(const QString& text, const QString& mimeType,
                               const QString& desktopId);

// The path desktop entries start: inside a per-user installation the `current` link, which an
// update moves, rather than the version folder running now.
QString launcherPath(const XdgDirs& dirs, const QString& runningExecutable);

class XdgDesktopEntries : public DesktopEntries
{
public:
    XdgDesktopEntries(XdgDirs dirs, QString executable);

    QString applicationEntryPath() const;
    QString autostartEntryPath() const;
    QString mimeAppsPath() const;
    static QString desktopId();

    // The application entry and the scheme's default handler.
    bool registerUrlScheme() override;
    bool isAutostartEnabled() const override;
    bool setAutostartEnabled(bool enabled) override;

private:
    XdgDirs m_dirs;
    QString m_executable;
};

// Writes `bytes` to `path` in one step (a temporary file renamed over it), creating the folder;
// a file that already holds them is left alone.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace parlino::host
