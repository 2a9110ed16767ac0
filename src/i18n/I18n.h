#pragma once

#include "i18n/Language.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlino::i18n {

// The views' side of localization: the display language, the preference, and `t`.
//
// Binding idiom: `text: I18n.t("chat.empty.title")` (with values: `I18n.t("common.membersCount",
// {count: n})`). `t` is a property holding a function, so reading it makes the binding depend on
// localeChanged and every such text switches language at once. Other helpers take the language
// as their last argument; pass `I18n.locale` there to get the same behaviour, e.g.
// `I18n.formatRelativeTime(createdAt, I18n.locale)`.
class I18n : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(QString intlLocale READ intlLocale NOTIFY localeChanged)
    Q_PROPERTY(QString localePreference READ localePreference WRITE setLocalePreference NOTIFY
                   localePreferenceChanged)
    Q_PROPERTY(QJSValue t READ translator NOTIFY localeChanged)

public:
    explicit I18n(QObject* parent = nullptr);
    ~I18n() override;

    static I18n* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString locale() const { return languageCode(m_language); }
    QString intlLocale() const { return toIntlLocale(m_language); }
    Language language() const { return m_language; }
    QString localePreference() const;
    void setLocalePreference(const QString& preference);
    QJSValue translator();

    // The text of a key in the current language; for imperative code (not reactive in bindings).
    Q_INVOKABLE QString text(const QString& key, const QVariantMap& values = {}) const;
    Q_INVOKABLE QString formatDate(const QVariant& value, const QVariantMap& options = {},
                                   const QString& language = {}) const;
    Q_INVOKABLE QString formatTime(const QVariant& value, const QVariantMap& options = {},
                                   const QString& language = {}) const;
    Q_INVOKABLE QString formatDateTime(const QVariant& value, const QVariantMap& options = {},
                                       const QString& language = {}) const;
    Q_INVOKABLE QString formatNumber(double number, const QVariantMap& options = {},
                                     const QString& language = {}) const;
    Q_INVOKABLE QString formatRelativeTime(const QVariant& value,
                                           const QString& language = {}) const;
    Q_INVOKABLE int compareText(const QString& left, const QString& right,
                                const QString& language = {},
                                const QVariantMap& options = {}) const;
    Q_INVOKABLE QString toLocaleLower(const QString& text, const QString& language = {}) const;

signals:
    void localeChanged();
    void localePreferenceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Language languageOr(const QString& code) const;
    void refresh();

    Language m_language;
    QJSValue m_translator;
};

} // namespace parlino::i18n
