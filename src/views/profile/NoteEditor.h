#pragma once

// The private note of a popout or a profile card: the text being edited, the last saved text,
// and one save at a time. The area stays read-only until the note is loaded; an answer replaces
// the text only when the user has not typed since the request, so nothing typed is lost.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace parlino::actions {
class ProfileActions;
}
namespace parlino::state {
class ToastStore;
}

namespace parlino::views {

class NoteEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A note belongs to its popout or profile card")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(int length READ length NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    static constexpr int kMaxLength = 512;

    // `saveFailedKey` names the toast a failed save shows.
    NoteEditor(QString saveFailedKey, QObject* parent = nullptr);
    void setServices(actions::ProfileActions* profiles, state::ToastStore* toasts);

    QString text() const { return m_text; }
    // Cut to kMaxLength UTF-16 units without splitting a character; ignored while loading.
    void setText(const QString& text);
    QString savedText() const { return m_saved; }
    QString userId() const { return m_userId; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    int length() const { return int(m_text.size()); }
    int maxLength() const { return kMaxLength; }

    // Loads the note of `userId` afresh (a failure leaves it empty).
    void load(const QString& userId);
    // Forgets the note; answers still on their way are dropped.
    void clear();
    // Saves when the text differs from the saved text; joins a save already running.
    Q_INVOKABLE void save();
    // Saves as above, then runs `then` once nothing is left to save (also after a failure).
    void saveThen(std::function<void()> then);

signals:
    void textChanged();
    void stateChanged();

private:
    void startSave();
    void finishSave(quint64 generation, const QString& sent, bool ok, const QString& answered);
    void runWaiters();
    bool dirty() const;

    QString m_saveFailedKey;
    QPointer<actions::ProfileActions> m_profiles;
    QPointer<state::ToastStore> m_toasts;
    QString m_userId;
    QString m_text;
    QString m_saved;
    bool m_loading = false;
    bool m_saving = false;
    // Counts targets: answers for an earlier one are dropped.
    quint64 m_generation = 0;
    QList<std::function<void()>> m_waiters;
};

} // namespace parlino::views
