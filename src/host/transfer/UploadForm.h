#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QHttpMultiPart;
class QIODevice;

namespace parlino::host {

using FormFields = QList<QPair<QString, QString>>;

// A form field or file name inside a Content-Disposition header, escaped as browsers do so
// that no name can end the quoted string or the header line: '"', CR, LF and '\' are
// percent-escaped; everything else is sent as UTF-8.
QByteArray escapeFormName(const QString& name);
// The name a file is sent under: the last path segment of `name`, never a path.
QString uploadFileName(const QString& name);
// The content type the storage expects for the file: the `Content-Type` field, else the
// `content-type` field, else none.
std::optional<QString> uploadContentType(const FormFields& fields);
// A media type with optional parameters (`type/subtype; name=value`).
bool isValidMediaType(const QString& text);

// A multipart/form-data body: every field as a text part in the given order, then the file part
// named `file` streamed from `body`, which the form takes.
QHttpMultiPart* buildUploadForm(const FormFields& fields, const QString& fileName,
                                const std::optional<QString>& contentType, QIODevice* body);

} // namespace parlino::host
