#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlino::state {

class LocalStorage;

// The presence the signed-in user chose, kept on the device until sign-out.
class PresenceStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString preference READ preference NOTIFY preferenceChanged)

public:
    explicit PresenceStore(LocalStorage& storage, QObject* parent = nullptr);

    static PresenceStore& shared();
    static PresenceStore* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString preference() const { return m_preference; }

    // Stores then sets; refuses anything but the four presence values.
    Q_INVOKABLE bool setPreference(const QString& value);
    // At sign-out: forgets the stored choice and goes back to "online".
    Q_INVOKABLE void reset();

    // Helpers for views.
    Q_INVOKABLE QString normalize(const QString& status) const;
    Q_INVOKABLE QString label(const QString& value) const;
    Q_INVOKABLE QString color(const QString& value) const;
    Q_INVOKABLE QString effective(const QString& connectionStatus) const;

signals:
    void preferenceChanged();

private:
    void assign(const QString& value);

    LocalStorage& m_storage;
    QString m_preference;
};

} // namespace parlino::state
