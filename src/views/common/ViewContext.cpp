#include "views/common/ViewContext.h"

#include "state/AppState.h"
#include "views/composer/PendingImages.h"

#include <QHash>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcViews, "parlino.views")

namespace parlino::views {

namespace {
QHash<const QQmlEngine*, QPointer<ViewContext>>& attached()
{
    static QHash<const QQmlEngine*, QPointer<ViewContext>> contexts;
    return contexts;
}
} // namespace

ViewContext::ViewContext(state::AppState& state, actions::Actions& actions, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_actions(actions)
{
    connect(&m_state.auth, &state::AuthStore::isAuthenticatedChanged, this,
            &ViewContext::authenticatedChanged);
}

ViewContext::~ViewContext()
{
    attached().removeIf([this](const auto& entry) { return entry.value() == this; });
}

bool ViewContext::authenticated() const
{
    return m_state.auth.isAuthenticated();
}

state::ToastStore* ViewContext::toasts() const
{
    return &m_state.toasts;
}

void ViewContext::attach(QQmlEngine& engine)
{
    attached().insert(&engine, this);
    // The composer's picture previews: only files the user attached resolve there.
    if (!engine.imageProvider(QStringLiteral("pending")))
        engine.addImageProvider(QStringLiteral("pending"), new PendingImages);
    connect(&engine, &QObject::destroyed, this, [engine = &engine] { attached().remove(engine); });
}

ViewContext* ViewContext::of(const QQmlEngine* engine)
{
    return engine ? attached().value(engine).data() : nullptr;
}

ViewContext* ViewContext::of(const QObject* object)
{
    return of(qmlEngine(object));
}

ViewContext* ViewContext::create(QQmlEngine* engine, QJSEngine*)
{
    ViewContext* context = of(engine);
    if (!context) {
        qCCritical(lcViews) << "[views] no interface is attached to this engine";
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(context, QQmlEngine::CppOwnership);
    return context;
}

} // namespace parlino::views
