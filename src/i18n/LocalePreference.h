#pragma once

// The user's language preference as the dictionaries see it. i18n keeps no settings of its own:
// the settings push the stored choice in, and a choice made in the views goes out through the
// writer the settings install.

#include <QObject>
#include <QString>
#include <functional>

namespace parlino::i18n {

class LocalePreference : public QObject
{
    Q_OBJECT

public:
    static LocalePreference& instance();

    // "system", "tr" or "en".
    QString value() const { return m_value; }
    // Takes the stored choice; emits changed when it differs.
    void push(const QString& preference);
    // Stores a choice made in the views: through the writer when one is installed, else here.
    void request(const QString& preference);
    void setWriter(std::function<void(const QString&)> writer) { m_writer = std::move(writer); }

signals:
    void changed();

private:
    LocalePreference() = default;

    QString m_value = QStringLiteral("system");
    std::function<void(const QString&)> m_writer;
};

} // namespace parlino::i18n
