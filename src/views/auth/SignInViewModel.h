#pragma once

// The sign-in and registration form: its two modes, field rules, the legal documents a new
// account accepts, and the requests that end in a stored session.

#include "views/auth/SignInForm.h"
#include "views/common/ViewModel.h"

#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace parlino::views {

class SignInViewModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool registering READ registering NOTIFY modeChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    // Dictionary keys of the field messages, empty when the field is fine.
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString identifierError READ identifierError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    // The documents a new account must accept, as shown: slug, version, title, summary, eyebrow,
    // updatedAt, sections (title, paragraphs, bullets).
    Q_PROPERTY(QVariantList documents READ documents NOTIFY documentsChanged)
    Q_PROPERTY(bool documentsLoading READ documentsLoading NOTIFY documentsLoadingChanged)
    Q_PROPERTY(QString documentsError READ documentsError NOTIFY documentsErrorChanged)
    // slug -> accepted version
    Q_PROPERTY(QVariantMap acceptances READ acceptances NOTIFY acceptancesChanged)
    Q_PROPERTY(QString openDocumentSlug READ openDocumentSlug NOTIFY openDocumentChanged)
    Q_PROPERTY(QVariantMap openDocument READ openDocument NOTIFY openDocumentChanged)

public:
    explicit SignInViewModel(QObject* parent = nullptr);
    explicit SignInViewModel(ViewContext& context, QObject* parent = nullptr);
    ~SignInViewModel() override;

    bool registering() const { return m_mode == SignInMode::Register; }
    QString username() const { return m_fields.username; }
    QString displayName() const { return m_fields.displayName; }
    QString email() const { return m_fields.email; }
    QString identifier() const { return m_fields.identifier; }
    QString password() const { return m_fields.password; }
    void setUsername(const QString& value);
    void setDisplayName(const QString& value);
    void setEmail(const QString& value);
    void setIdentifier(const QString& value);
    void setPassword(const QString& value);

    QString usernameError() const { return m_fieldErrors.username; }
    QString emailError() const { return m_fieldErrors.email; }
    QString identifierError() const { return m_fieldErrors.identifier; }
    QString passwordError() const { return m_fieldErrors.password; }
    QString error() const { return m_error; }
    bool submitting() const { return m_submitting; }
    QVariantList documents() const;
    bool documentsLoading() const { return m_documentsLoading; }
    QString documentsError() const { return m_documentsError; }
    QVariantMap acceptances() const;
    QString openDocumentSlug() const { return m_openDocument; }
    QVariantMap openDocument() const;

    // Checks the fields, then signs in or registers; the answered session goes to the auth store.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void switchMode();
    Q_INVOKABLE void setAccepted(const QString& slug, bool accepted);
    Q_INVOKABLE void showDocument(const QString& slug);
    Q_INVOKABLE void closeDocument();

signals:
    void modeChanged();
    void formChanged();
    void fieldErrorsChanged();
    void errorChanged();
    void submittingChanged();
    void documentsChanged();
    void documentsLoadingChanged();
    void documentsErrorChanged();
    void acceptancesChanged();
    void openDocumentChanged();
    // After a submit the fields blocked: the first of them ("username", "email", "identifier",
    // "password") so that the view can move focus there.
    void invalidField(const QString& field);

private:
    QCoro::Task<> loadCatalog();
    QCoro::Task<> runSubmit();
    void ensureCatalog();
    void setError(const QString& text);
    void setSubmitting(bool submitting);
    void setDocumentsLoading(bool loading);
    void setDocumentsError(const QString& text);
    void refreshFieldErrors();
    QList<QJsonObject> requiredDocuments() const;

    SignInMode m_mode = SignInMode::SignIn;
    SignInFields m_fields;
    SignInFieldErrors m_fieldErrors;
    bool m_showFieldErrors = false; // once a submit was blocked, edits re-check the fields
    QString m_error;
    bool m_submitting = false;
    QList<QJsonObject> m_documents; // the whole catalogue as answered
    bool m_documentsLoading = false;
    QString m_documentsError;
    QMap<QString, QString> m_acceptances;
    QString m_openDocument;
    quint64 m_modeGeneration = 0; // a catalogue answered after a mode switch is dropped
};

} // namespace parlino::views
