#include "i18n/I18n.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "i18n/LocalePreference.h"
#include "i18n/RelativeTime.h"
#include "i18n/TextCompare.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QQmlEngine>

namespace parlino::i18n {

I18n::I18n(QObject* parent)
    : QObject(parent)
    , m_language(currentLocale())
{
    connect(&LocalePreference::instance(), &LocalePreference::changed, this, [this] {
        emit localePreferenceChanged();
        refresh();
    });
    // The system language can change while we run; the application hears of it first.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

I18n::~I18n() = default;

I18n* I18n::create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/)
{
    // One per engine, owned by it: the translator function belongs to that engine.
    auto* instance = new I18n(engine);
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QString I18n::localePreference() const
{
    return LocalePreference::instance().value();
}

void I18n::setLocalePreference(const QString& preference)
{
    LocalePreference::instance().request(preference);
}

QJSValue I18n::translator()
{
    if (m_translator.isCallable())
        return m_translator;
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return {};
    const QJSValue factory = engine->evaluate(QStringLiteral(
        "(function (i18n) { return function (key, values) {"
        " return i18n.text(key, values === undefined || values === null ? {} : values); }; })"));
    m_translator = factory.call({engine->newQObject(this)});
    return m_translator;
}

QString I18n::text(const QString& key, const QVariantMap& values) const
{
    return translateIn(m_language, key, values);
}

Language I18n::languageOr(const QString& code) const
{
    return parseLanguage(code).value_or(m_language);
}

QString I18n::formatDate(const QVariant& value, const QVariantMap& options,
                         const QString& language) const
{
    const auto parsed = options.isEmpty() ? DateFormatOptions::dateDefault()
                                          : DateFormatOptions::fromVariantMap(options);
    return i18n::formatDate(value, parsed, languageOr(language));
}

QString I18n::formatTime(const QVariant& value, const QVariantMap& options,
                         const QString& language) const
{
    const auto parsed = options.isEmpty() ? DateFormatOptions::timeDefault()
                                          : DateFormatOptions::fromVariantMap(options);
    return i18n::formatTime(value, parsed, languageOr(language));
}

QString I18n::formatDateTime(const QVariant& value, const QVariantMap& options,
                             const QString& language) const
{
    const auto parsed = options.isEmpty() ? DateFormatOptions::dateTimeDefault()
                                          : DateFormatOptions::fromVariantMap(options);
    return i18n::formatDateTime(value, parsed, languageOr(language));
}

QString I18n::formatNumber(double number, const QVariantMap& options, const QString& language) const
{
    return i18n::formatNumber(number, NumberFormatOptions::fromVariantMap(options),
                              languageOr(language));
}

QString I18n::formatRelativeTime(const QVariant& value, const QString& language) const
{
    return i18n::formatRelativeTime(value, languageOr(language));
}

int I18n::compareText(const QString& left, const QString& right, const QString& language,
                      const QVariantMap& options) const
{
    return i18n::compareText(left, right, languageOr(language),
                             CollationOptions::fromVariantMap(options));
}

QString I18n::toLocaleLower(const QString& text, const QString& language) const
{
    return i18n::toLocaleLower(text, languageOr(language));
}

bool I18n::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        refresh();
    return QObject::eventFilter(watched, event);
}

void I18n::refresh()
{
    const Language language = currentLocale();
    if (language == m_language)
        return;
    m_language = language;
    emit localeChanged();
}

} // namespace parlino::i18n
