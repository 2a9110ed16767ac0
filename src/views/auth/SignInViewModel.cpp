/*
 * Drives the sign-in and registration form: setters normalize and store field text, and after a
 * blocked submit each edit re-runs the field checks. Switching mode resets errors, acceptances and
 * the open document, moves the first filled of identifier, email or username into the identifier,
 * and starts loading the legal catalogue when registering. Catalogue loads and submissions are
 * coroutines that check a QPointer after each await, and a generation counter drops a catalogue
 * answered after a mode switch. Registration goes out only when each required document is accepted
 * at its current version.
 */
#include "views/auth/SignInViewModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"

#include <QJsonArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSignIn, "parlino.views.auth")

namespace parlino::views {

namespace {

// Keeps only the string items; a value that is not an array gives an empty list, since toArray
// returns an empty array.
QVariantList textList(const QJsonValue& value)
{
    QVariantList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString())
            texts << item.toString();
    }
    return texts;
}

// One document as the view shows it; fields of a wrong type read as empty.
QVariantMap documentForView(const QJsonObject& document)
{
    QVariantList sections;
    for (const QJsonValue& value : document.value(QLatin1String("sections")).toArray()) {
        const QJsonObject section = value.toObject();
        sections << QVariantMap{
            {"title", section.value(QLatin1String("title")).toString()},
            {"paragraphs", textList(section.value(QLatin1String("paragraphs")))},
            {"bullets", textList(section.value(QLatin1String("bullets")))}};
    }
    QVariantMap view;
    // Each of these fields is read as a string, so a numeric version reads as empty.
    for (const char* field : {"slug", "version", "title", "summary", "eyebrow", "updatedAt"})
        view.insert(QString::fromLatin1(field), document.value(QLatin1String(field)).toString());
    view.insert(QStringLiteral("sections"), sections);
    return view;
}

bool isRequired(const QJsonObject& document)
{
    // A missing or non-boolean flag counts as not required.
    return document.value(QLatin1String("requiredForRegistration")).toBool();
}

} // namespace

SignInViewModel::SignInViewModel(QObject* parent)
    : ViewModel(parent)
{}

SignInViewModel::SignInViewModel(ViewContext& context, QObject* parent)
    : SignInViewModel(parent)
{
    // Attaches the given context through adopt so that actions() can be used.
    adopt(&context);
}

SignInViewModel::~SignInViewModel() = default;

void SignInViewModel::setUsername(const QString& value)
{
    // Normalized before comparing, so typing "Alex" over "alex" changes nothing and emits nothing.
    const QString username = normalizeUsername(value);
    if (username == m_fields.username)
        return;
    m_fields.username = username;
    emit formChanged();
    refreshFieldErrors();
}

void SignInViewModel::setDisplayName(const QString& value)
{
    // The display name has no field error, so no re-check follows.
    const QString displayName = limitDisplayName(value);
    if (displayName == m_fields.displayName)
        return;
    m_fields.displayName = displayName;
    emit formChanged();
}

void SignInViewModel::setEmail(const QString& value)
{
    // Stored untrimmed; validation and submission trim it.
    if (value == m_fields.email)
        return;
    m_fields.email = value;
    emit formChanged();
    refreshFieldErrors();
}

void SignInViewModel::setIdentifier(const QString& value)
{
    if (value == m_fields.identifier)
        return;
    m_fields.identifier = value;
    emit formChanged();
    refreshFieldErrors();
}

void SignInViewModel::setPassword(const QString& value)
{
    if (value == m_fields.password)
        return;
    m_fields.password = value;
    emit formChanged();
    refreshFieldErrors();
}

void SignInViewModel::refreshFieldErrors()
{
    // Until a submit has been blocked the errors stay empty, so nothing is shown while the form is
    // first filled in.
    const SignInFieldErrors errors =
        m_showFieldErrors ? validateSignInFields(m_mode, m_fields) : SignInFieldErrors{};
    if (errors == m_fieldErrors)
        return;
    m_fieldErrors = errors;
    emit fieldErrorsChanged();
}

QList<QJsonObject> SignInViewModel::requiredDocuments() const
{
    // Filters the catalogue on each call; documents, openDocument, setAccepted and runSubmit all
    // go through it, so a document not marked required can be neither shown nor accepted.
    QList<QJsonObject> required;
    for (const QJsonObject& document : m_documents) {
        if (isRequired(document))
            required << document;
    }
    return required;
}

QVariantList SignInViewModel::documents() const
{
    QVariantList list;
    for (const QJsonObject& document : requiredDocuments())
        list << documentForView(document);
    return list;
}

QVariantMap SignInViewModel::acceptances() const
{
    QVariantMap map;
    for (auto it = m_acceptances.begin(); it != m_acceptances.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap SignInViewModel::openDocument() const
{
    if (m_openDocument.isEmpty())
        return {};
    // Only required documents are searched, so a slug missing from the catalogue, or any slug
    // before it loads, gives an empty map.
    for (const QJsonObject& document : requiredDocuments()) {
        if (document.value(QLatin1String("slug")).toString() == m_openDocument)
            return documentForView(document);
    }
    return {};
}

void SignInViewModel::setError(const QString& text)
{
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}

void SignInViewModel::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    emit submittingChanged();
}

void SignInViewModel::setDocumentsLoading(bool loading)
{
    if (loading == m_documentsLoading)
        return;
    m_documentsLoading = loading;
    emit documentsLoadingChanged();
}

void SignInViewModel::setDocumentsError(const QString& text)
{
    if (text == m_documentsError)
        return;
    m_documentsError = text;
    emit documentsErrorChanged();
}

void SignInViewModel::switchMode()
{
    // The answer on its way belongs to the form as it was sent.
    if (m_submitting)
        return;
    m_mode = registering() ? SignInMode::SignIn : SignInMode::Register;
    // Bumping the generation makes a catalogue request still awaiting drop its answer.
    ++m_modeGeneration;
    // A catalogue still on its way belongs to the previous mode; it is dropped when it arrives.
    setDocumentsLoading(false);
    setError({});
    setDocumentsError({});
    if (!m_openDocument.isEmpty()) {
        m_openDocument.clear();
        emit openDocumentChanged();
    }
    if (!m_acceptances.isEmpty()) {
        m_acceptances.clear();
        emit acceptancesChanged();
    }
    // The first non-empty of identifier, email and username becomes the identifier: an email typed
    // only in the register form is kept for signing in, and a filled identifier stays as it is.
    for (const QString* candidate : {&m_fields.identifier, &m_fields.email, &m_fields.username}) {
        if (!candidate->isEmpty()) {
            if (m_fields.identifier != *candidate) {
                m_fields.identifier = *candidate;
                emit formChanged();
            }
            break;
        }
    }
    // Messages are hidden again in the new mode until its first blocked submit.
    m_showFieldErrors = false;
    refreshFieldErrors();
    emit modeChanged();
    // Runs after the mode has flipped, so a load starts only when the mode is now Register.
    ensureCatalog();
}

void SignInViewModel::ensureCatalog()
{
    // switchMode never clears m_documents, so a loaded catalogue is reused across switches and
    // only an empty one is fetched.
    if (registering() && m_documents.isEmpty() && !m_documentsLoading)
        loadCatalog();
}

QCoro::Task<> SignInViewModel::loadCatalog()
{
    // Captured before the await and compared with m_modeGeneration after it.
    const quint64 generation = m_modeGeneration;
    setDocumentsLoading(true);
    setDocumentsError({});
    // The model may be destroyed while awaiting; self is null then and the coroutine returns
    // without touching members.
    QPointer<SignInViewModel> self(this);
    if (!hasContext()) {
        setDocumentsLoading(false);
        co_return;
    }
    auto result = co_await actions().auth().legalCatalog();
    // The generation is read only while self is alive; a stale answer returns without clearing the
    // loading flag, which switchMode already cleared.
    if (!self || generation != m_modeGeneration)
        co_return;
    if (result.ok()) {
        m_documents = result.value().documents;
        emit documentsChanged();
        // The view shows no dialog for a document that is not in the catalogue any more.
        if (!m_openDocument.isEmpty())
            emit openDocumentChanged();
    } else {
        qCDebug(lcSignIn).noquote()
            << "[auth] legal catalogue failed:" << result.error().status << result.error().code;
        // m_documents is left as it was, so while it is empty the next ensureCatalog, such as from
        // a blocked registration, fetches again.
        setDocumentsError(
            service::errorMessage(result.error(), QStringLiteral("login.error.legalUnavailable")));
    }
    setDocumentsLoading(false);
}

void SignInViewModel::setAccepted(const QString& slug, bool accepted)
{
    if (!accepted) {
        // Removing a slug that was never accepted emits nothing.
        if (m_acceptances.remove(slug) > 0)
            emit acceptancesChanged();
        return;
    }
    // An acceptance is stored only for a required document's slug, paired with that document's
    // version; unknown slugs are ignored.
    for (const QJsonObject& document : requiredDocuments()) {
        if (document.value(QLatin1String("slug")).toString() != slug)
            continue;
        const QString version = document.value(QLatin1String("version")).toString();
        // The contains check covers a document whose version reads as empty: value() of a missing
        // key is empty too, so the comparison alone would skip the insert.
        if (m_acceptances.value(slug) != version || !m_acceptances.contains(slug)) {
            m_acceptances.insert(slug, version);
            emit acceptancesChanged();
        }
        return;
    }
}

void SignInViewModel::showDocument(const QString& slug)
{
    if (slug == m_openDocument)
        return;
    m_openDocument = slug;
    emit openDocumentChanged();
}

void SignInViewModel::closeDocument()
{
    // Closing opens the empty slug, which openDocument turns into an empty map.
    showDocument({});
}

void SignInViewModel::submit()
{
    if (m_submitting)
        return;
    // From here on every edit re-checks the fields.
    m_showFieldErrors = true;
    refreshFieldErrors();
    if (m_fieldErrors.any()) {
        // Focus order: in sign-in mode username and email have no errors, so the identifier or the
        // password is reported.
        const std::pair<const QString*, const char*> order[] = {
            {&m_fieldErrors.username, "username"},
            {&m_fieldErrors.email, "email"},
            {&m_fieldErrors.identifier, "identifier"},
            {&m_fieldErrors.password, "password"}};
        for (const auto& [error, field] : order) {
            if (!error->isEmpty()) {
                emit invalidField(QString::fromLatin1(field));
                break;
            }
        }
        return;
    }
    // Started without awaiting; runSubmit reports back through error and submitting.
    runSubmit();
}

QCoro::Task<> SignInViewModel::runSubmit()
{
    setError({});
    setSubmitting(true);
    QPointer<SignInViewModel> self(this);
    // Without a context the generic error is shown and submitting is reset at once.
    if (!hasContext()) {
        setError(i18n::translate(QStringLiteral("login.error.generic")));
        setSubmitting(false);
        co_return;
    }

    std::optional<service::Result<service::Done>> result;
    if (registering()) {
        const QList<QJsonObject> required = requiredDocuments();
        // Registration needs a loaded, non-empty list of required documents; while it loads or
        // stays empty the submit ends with a retry message.
        if (m_documentsLoading || required.isEmpty()) {
            setError(i18n::translate(QStringLiteral("login.error.legalLoadingRetry")));
            setSubmitting(false);
            // A catalogue that failed is fetched again so that the retry the text asks for works.
            ensureCatalog();
            co_return;
        }
        actions::Registration registration;
        for (const QJsonObject& document : required) {
            const QString slug = document.value(QLatin1String("slug")).toString();
            const QString version = document.value(QLatin1String("version")).toString();
            // Each required document must be accepted at exactly its current version: an
            // acceptance of version 1 does not count once the catalogue answers version 2.
            if (!m_acceptances.contains(slug) || m_acceptances.value(slug) != version) {
                setError(i18n::translate(QStringLiteral("login.error.legalAcceptanceRequired")));
                setSubmitting(false);
                co_return;
            }
            registration.acceptedLegalDocuments << service::AcceptedLegalDocument{slug, version};
        }
        registration.username = m_fields.username;
        // Display name and email are trimmed here; the username was already lowered and limited by
        // its setter, and the password goes as typed.
        registration.displayName = m_fields.displayName.trimmed();
        registration.email = m_fields.email.trimmed();
        registration.password = m_fields.password;
        result = co_await actions().auth().registerAccount(registration);
    } else {
        result = co_await actions().auth().signIn(m_fields.identifier, m_fields.password);
    }
    // If the model was destroyed during the request, nothing more is touched.
    if (!self)
        co_return;

    // On success the root replaces this view as soon as the store says signed in.
    if (!result->ok()) {
        qCDebug(lcSignIn).noquote() << "[auth]" << (registering() ? "registration" : "sign-in")
                                    << "failed:" << result->error().status << result->error().code;
        // The text shown comes from errorMessage, with the generic key as fallback.
        setError(service::errorMessage(result->error(), QStringLiteral("login.error.generic")));
    }
    // Submitting is reset after success as well as failure.
    if (self)
        self->setSubmitting(false);
}

} // namespace parlino::views
