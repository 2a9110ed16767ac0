#include "host/transfer/UploadForm.h"

#include <QHttpMultiPart>
#include <QIODevice>
#include <QRegularExpression>

namespace parlino::host {

namespace {

QHttpPart textPart(const QString& name, const QString& value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + escapeFormName(name) + '"');
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

QByteArray escapeFormName(const QString& name)
{
    QByteArray escaped;
    const QByteArray utf8 = name.toUtf8();
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '"':
            escaped += "%22";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        case '\\':
            escaped += "%5C";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString uploadFileName(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1);
}

std::optional<QString> uploadContentType(const FormFields& fields)
{
    for (const char* key : {"Content-Type", "content-type"}) {
        for (const auto& [name, value] : fields) {
            if (name == QLatin1String(key))
                return value;
        }
    }
    return std::nullopt;
}

bool isValidMediaType(const QString& text)
{
    // RFC 9110 media-type: tokens, then parameters whose values are tokens or quoted strings.
    static const QRegularExpression kMediaType(
        QStringLiteral(R"(^[!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+)"
                       R"((?:[ \t]*;[ \t]*[!#$%&'*+.^_`|~0-9A-Za-z-]+=)"
                       R"((?:[!#$%&'*+.^_`|~0-9A-Za-z-]+|"(?:[\t !#-\[\]-~]|\\[\t -~])*"))*$)"));
    return kMediaType.match(text).hasMatch();
}

QHttpMultiPart* buildUploadForm(const FormFields& fields, const QString& fileName,
                                const std::optional<QString>& contentType, QIODevice* body)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields)
        form->append(textPart(name, value));
    QHttpPart file;
    file.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"" +
                                                 escapeFormName(uploadFileName(fileName)) + '"');
    if (contentType)
        file.setRawHeader("Content-Type", contentType->toLatin1());
    body->setParent(form);
    file.setBodyDevice(body);
    form->append(file);
    return form;
}

} // namespace parlino::host
