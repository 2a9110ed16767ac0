#pragma once

#include <QByteArray>
#include <QString>

namespace parlino::host {

// The name suggested in the save dialog for a downloaded attachment: never a path, never empty,
// never a reserved device name. The path itself only ever comes from the dialog.
QString sanitize_file_name(const QString& name);

// A chosen path as text; bytes that are not UTF-8 become U+FFFD.
QString target_path_to_string(const QByteArray& nativePath);

} // namespace parlino::host
