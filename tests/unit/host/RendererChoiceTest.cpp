#include "host/RendererChoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {

// Puts back the variables a case changed.
struct EnvironmentGuard
{
    QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    QByteArray rhi = qgetenv("QSG_RHI_BACKEND");
    ~EnvironmentGuard()
    {
        backend.isNull() ? qunsetenv("QT_QUICK_BACKEND") : qputenv("QT_QUICK_BACKEND", backend);
        rhi.isNull() ? qunsetenv("QSG_RHI_BACKEND") : qputenv("QSG_RHI_BACKEND", rhi);
    }
};

} // namespace

TEST(RendererChoice, ARenderNodeIsFoundByItsName)
{
    QTemporaryDir devices;
    EXPECT_FALSE(hasRenderNode(devices.path()));
    QFile(devices.filePath("card0")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(hasRenderNode(devices.path()));
    QFile(devices.filePath("renderD128")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(hasRenderNode(devices.path()));
    EXPECT_FALSE(hasRenderNode(devices.filePath("missing")));
}

TEST(RendererChoice, SoftwareOnlyWithoutARenderNodeAndWithoutAChoiceInTheEnvironment)
{
    struct Case
    {
        const char* variable; // set to "opengl", or none
        bool renderNode;
        bool software;
    };
    const Case cases[] = {
        {nullptr, false, true},
        {nullptr, true, false},
        {"QT_QUICK_BACKEND", false, false},
        {"QSG_RHI_BACKEND", false, false},
    };
    for (const Case& c : cases) {
        EnvironmentGuard guard;
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
        if (c.variable)
            qputenv(c.variable, "opengl");
        EXPECT_EQ(wantsSoftwareRenderer(c.renderNode), c.software)
            << (c.variable ? c.variable : "-") << " " << c.renderNode;
    }
}
