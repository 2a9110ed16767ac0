#pragma once

// The view model of one message text: what `MentionText` shows for a content in token form,
// and what activating one of its links or mentions does.

#include "views/common/ViewModel.h"
#include "views/mentions/MessageText.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace parlino::views {

class ActiveMentionDirectory;

class MessageTextModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    // Off in direct messages: tokens stay as typed.
    Q_PROPERTY(bool decodeMentions READ decodeMentions WRITE setDecodeMentions NOTIFY
                   decodeMentionsChanged)
    // Colours as "#rrggbb"; bind them to the theme.
    Q_PROPERTY(QString linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QString mentionColor READ mentionColor WRITE setMentionColor NOTIFY styleChanged)
    // Exactly one of the two holds the text: rich text built from escaped segments when the
    // text has links or mentions, else the plain text. A view shows each in its own item, so
    // message text never reaches an item that reads markup.
    Q_PROPERTY(bool rich READ rich NOTIFY textChanged)
    Q_PROPERTY(QString html READ html NOTIFY textChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY textChanged)

public:
    explicit MessageTextModel(QObject* parent = nullptr);
    explicit MessageTextModel(ViewContext& context, QObject* parent = nullptr);
    ~MessageTextModel() override;

    QString content() const { return m_content; }
    void setContent(const QString& content);
    bool decodeMentions() const { return m_decodeMentions; }
    void setDecodeMentions(bool decode);
    QString linkColor() const { return m_style.link.name(); }
    void setLinkColor(const QString& color);
    QString mentionColor() const { return m_style.mention.name(); }
    void setMentionColor(const QString& color);
    bool rich() const { return m_formatted.rich; }
    QString html() const { return m_formatted.rich ? m_formatted.text : QString(); }
    QString plainText() const { return m_formatted.rich ? QString() : m_formatted.text; }
    const FormattedMessageText& formatted() const { return m_formatted; }

    // An anchor of the text was activated at `anchorRect` (window coordinates): a link asks for
    // confirmation, a user mention opens the member's popout. Whether anything happened.
    Q_INVOKABLE bool activate(const QString& anchor, const QRectF& anchorRect = {});

signals:
    void contentChanged();
    void decodeMentionsChanged();
    void styleChanged();
    void textChanged();

protected:
    void contextReady() override;
    // The fallback names of unknown members and roles are in the display language.
    void retranslate() override;

private:
    void rebuild();
    void setColor(QColor& target, const QString& color);

    QString m_content;
    bool m_decodeMentions = true;
    MessageTextStyle m_style;
    FormattedMessageText m_formatted;
    QPointer<ActiveMentionDirectory> m_shared;
};

} // namespace parlino::views
