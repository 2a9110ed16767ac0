#pragma once

// Opening a confirmed web address in the user's default browser: only absolute http and https
// addresses, handed over in their normalized form as the opener's one argument, never through a
// shell.

#include "host/CommandBridge.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace parlino::host {

inline constexpr const char kBrowserOpener[] = "xdg-open";

// Starts `program` with `arguments` without waiting for it; false when it could not be started.
using ProcessLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

namespace link_texts {
inline const QString kInvalid = QStringLiteral("Geçersiz bağlantı.");
inline const QString kNotWeb = QStringLiteral("Yalnızca http veya https bağlantıları açılabilir.");
inline const QString kOpenFailed = QStringLiteral("Bağlantı açılamadı.");
inline const QString kBrowserFailed = QStringLiteral("Varsayılan tarayıcı başlatılamadı.");
} // namespace link_texts

// Detached start of a program with an argument list.
bool startDetached(const QString& program, const QStringList& arguments);
// Runs the system's opener with the address as its only argument.
bool open_url_in_default_browser(const QString& address, const ProcessLauncher& launch = {});
// The host command's body: null on success, else the one text of the failed step.
std::optional<QString> open_external_url(const QString& url, const ProcessLauncher& launch = {});
// Attaches `open_external_url` to the bridge.
void attachLinkCommands(CommandBridge& bridge, ProcessLauncher launch = {});

} // namespace parlino::host
