#pragma once

#include "context/AppContext.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace parlino::test {
class LocalServiceProcess;
}

namespace parlino::snapshot {

using context::AppContext;

// The local service with demo data, started for a snapshot.
struct DemoService
{
    QString origin;
    QString identifier;
    QString password;
    // For steering it through its control interface; lives as long as the service.
    test::LocalServiceProcess* process = nullptr;
};

// Starts the local service with demo data on a free port ($PARLINO_LOCALSERVICE, else the build
// tree's binary); the process stops when `owner` goes. Prints why on failure.
std::optional<DemoService> startDemoService(QObject* owner);

// Signs `app` in as the demo account.
bool signInDemo(AppContext& app, const DemoService& service);

// The demo service started for `owner`, this process's origins pointed at it, and `app` signed
// in as the demo account; false after printing why.
bool signInDemoContext(AppContext& app, QObject* owner, DemoService* service = nullptr);

// Puts a workspace page under a title bar into `window` and waits for its start-up load; the
// page, or null after printing why.
QQuickItem* loadWorkspaceFrame(QQmlEngine& engine, QQuickWindow& window);

// The item named `name` under `root`, walking the visual tree: items a Loader made are its visual
// children, not always its QObject children.
QQuickItem* findItem(QQuickItem* root, const QString& name);

// Runs the event loop until `condition` holds or `timeoutMs` passes.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);

} // namespace parlino::snapshot
