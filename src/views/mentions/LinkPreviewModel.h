#pragma once

// The link preview card: which address it leads to and the site line, title, description and
// picture it shows, from a preview record, a fallback address and the loading state.

#include "views/common/ViewModel.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

// Fixed Turkish texts of the card, shown in either display language.
inline constexpr char16_t kExternalLinkLabel[] = u"Harici bağlantı";
inline constexpr char16_t kPreviewLoadingTitle[] = u"Bağlantı önizlemesi hazırlanıyor";
inline constexpr char16_t kPreviewLoadingDescription[] = u"Sayfa bilgileri yükleniyor...";
inline constexpr char16_t kHidePreviewLabel[] = u"Bağlantı önizlemesini gizle";

// A preview record as the service sends it; every field may be missing.
struct LinkPreviewFields
{
    std::optional<QString> url;
    std::optional<QString> siteName;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> imageUrl;

    // From the record's JSON fields (a map); anything that is not a string counts as missing.
    static LinkPreviewFields fromVariant(const QVariant& preview);
};

struct LinkPreviewCardTexts
{
    bool shown = false;
    QString address;
    QString siteLine;
    QString title;
    std::optional<QString> description;
    QString imageUrl; // empty: the placeholder icon
    // Only a web address can be opened.
    bool enabled = false;

    friend bool operator==(const LinkPreviewCardTexts&, const LinkPreviewCardTexts&) = default;
};

LinkPreviewCardTexts linkPreviewCardTexts(const LinkPreviewFields& preview,
                                          const QString& fallbackUrl, bool loading);

class LinkPreviewModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    // The record (a map of url, siteName, title, description, imageUrl) or null.
    Q_PROPERTY(QVariant preview READ preview WRITE setPreview NOTIFY inputChanged)
    Q_PROPERTY(QString fallbackUrl READ fallbackUrl WRITE setFallbackUrl NOTIFY inputChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY inputChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY textsChanged)
    Q_PROPERTY(QString address READ address NOTIFY textsChanged)
    Q_PROPERTY(QString siteLine READ siteLine NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY textsChanged)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY textsChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY textsChanged)
    Q_PROPERTY(QString hideLabel READ hideLabel CONSTANT)

public:
    explicit LinkPreviewModel(QObject* parent = nullptr);
    explicit LinkPreviewModel(ViewContext& context, QObject* parent = nullptr);

    QVariant preview() const { return m_preview; }
    void setPreview(const QVariant& preview);
    QString fallbackUrl() const { return m_fallbackUrl; }
    void setFallbackUrl(const QString& url);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);

    const LinkPreviewCardTexts& texts() const { return m_texts; }
    bool shown() const { return m_texts.shown; }
    QString address() const { return m_texts.address; }
    QString siteLine() const { return m_texts.siteLine; }
    QString title() const { return m_texts.title; }
    bool hasDescription() const { return m_texts.description.has_value(); }
    QString description() const { return m_texts.description.value_or(QString()); }
    QString imageUrl() const { return m_texts.imageUrl; }
    bool enabled() const { return m_texts.enabled; }
    QString hideLabel() const { return QString::fromUtf16(kHidePreviewLabel); }

    // Asks for confirmation to open the address, with the title shown. Whether it was asked.
    Q_INVOKABLE bool activate();

signals:
    void inputChanged();
    void textsChanged();

private:
    void update();

    QVariant m_preview;
    QString m_fallbackUrl;
    bool m_loading = false;
    LinkPreviewCardTexts m_texts;
};

} // namespace parlino::views
