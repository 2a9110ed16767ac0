#pragma once

#include "context/AppContext.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace parlino::snapshot {

using context::AppContext;

// Named views the snapshot tool can render. A view registers how to build a window showing it
// (with whatever state it needs); the tool sizes, renders and saves it.
class SnapRegistry
{
public:
    using Factory =
        std::function<std::unique_ptr<QQuickWindow>(QQmlEngine& engine, AppContext& app)>;

    static SnapRegistry& instance();
    void add(const QString& name, const QString& description, Factory factory);
    const Factory* find(const QString& name) const;
    QStringList names() const;
    QString description(const QString& name) const;

private:
    SnapRegistry();
    struct Entry
    {
        QString description;
        Factory factory;
    };
    std::map<QString, Entry> m_entries;
};

} // namespace parlino::snapshot
