#include "views/mentions/LinkPreviewModel.h"

#include "actions/Actions.h"
#include "i18n/LinkText.h"

#include <QJSValue>
#include <QVariantMap>

namespace parlino::views {

namespace {

// The trimmed text when it is not blank.
std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> stringField(const QVariantMap& fields, const char* name)
{
    const QVariant value = fields.value(QLatin1String(name));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

LinkPreviewFields LinkPreviewFields::fromVariant(const QVariant& preview)
{
    // From QML a record arrives as a script value wrapping the map.
    const QVariant unwrapped =
        preview.canConvert<QJSValue>() && preview.typeId() != QMetaType::QVariantMap
            ? preview.value<QJSValue>().toVariant()
            : preview;
    if (unwrapped.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap fields = unwrapped.toMap();
    return {stringField(fields, "url"), stringField(fields, "siteName"),
            stringField(fields, "title"), stringField(fields, "description"),
            stringField(fields, "imageUrl")};
}

LinkPreviewCardTexts linkPreviewCardTexts(const LinkPreviewFields& preview,
                                          const QString& fallbackUrl, bool loading)
{
    LinkPreviewCardTexts texts;
    texts.address = nonBlank(preview.url).value_or(fallbackUrl.trimmed());
    texts.shown = !texts.address.isEmpty() || loading;
    if (!texts.shown)
        return texts;
    if (const auto site = nonBlank(preview.siteName))
        texts.siteLine = *site;
    else if (const QString host = i18n::linkHost(texts.address); !host.isEmpty())
        texts.siteLine = host;
    else
        texts.siteLine = QString::fromUtf16(kExternalLinkLabel);
    if (loading) {
        texts.title = QString::fromUtf16(kPreviewLoadingTitle);
        texts.description = QString::fromUtf16(kPreviewLoadingDescription);
    } else {
        texts.title = nonBlank(preview.title).value_or(texts.siteLine);
        texts.description = nonBlank(preview.description);
    }
    texts.imageUrl = nonBlank(preview.imageUrl).value_or(QString());
    texts.enabled = i18n::isWebLink(texts.address);
    return texts;
}

LinkPreviewModel::LinkPreviewModel(QObject* parent)
    : ViewModel(parent)
{}

LinkPreviewModel::LinkPreviewModel(ViewContext& context, QObject* parent)
    : LinkPreviewModel(parent)
{
    adopt(&context);
}

void LinkPreviewModel::setPreview(const QVariant& preview)
{
    m_preview = preview;
    emit inputChanged();
    update();
}

void LinkPreviewModel::setFallbackUrl(const QString& url)
{
    if (url == m_fallbackUrl)
        return;
    m_fallbackUrl = url;
    emit inputChanged();
    update();
}

void LinkPreviewModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit inputChanged();
    update();
}

void LinkPreviewModel::update()
{
    LinkPreviewCardTexts texts =
        linkPreviewCardTexts(LinkPreviewFields::fromVariant(m_preview), m_fallbackUrl, m_loading);
    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    emit textsChanged();
}

bool LinkPreviewModel::activate()
{
    if (!hasContext() || !m_texts.enabled)
        return false;
    return actions().links().requestExternalLink(m_texts.address, m_texts.title);
}

} // namespace parlino::views
