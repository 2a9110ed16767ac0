#include "I18nTestEnvironment.h"
#include "i18n/Dictionary.h"
#include "i18n/I18n.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>
#include <memory>

void qml_register_types_Parlino();

using namespace parlino::i18n;
using parlino::state::SettingsStore;

namespace {

class I18nInQml : public testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            qml_register_types_Parlino();
            return true;
        }();
        Q_UNUSED(registered);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    std::unique_ptr<QObject> create(const QByteArray& qml)
    {
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    void announceLocaleChange()
    {
        QEvent event(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    }

    std::unique_ptr<QQmlEngine> m_engine;
};

const QByteArray kProbe = R"(
import QtQuick
import Parlino
QtObject {
    property string title: I18n.t("presence.online")
    property string members: I18n.t("common.membersCount", { count: 3 })
    property string language: I18n.locale
    property string preference: I18n.localePreference
}
)";

QString text(Language language, const char* key, const QVariantMap& values = {})
{
    return translateIn(language, QString::fromLatin1(key), values);
}

TEST_F(I18nInQml, BindingsFollowThePreference)
{
    parlino::test::DisplayLanguageScope scope(QStringLiteral("system"), QStringLiteral("en-US"));
    auto probe = create(kProbe);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->property("title").toString(), u"Online");
    EXPECT_EQ(probe->property("members").toString(), u"3 members");
    EXPECT_EQ(probe->property("language").toString(), u"en");

    SettingsStore::shared().setLocalePreference(QStringLiteral("tr"));
    EXPECT_EQ(probe->property("title").toString(), text(Language::Tr, "presence.online"));
    EXPECT_EQ(probe->property("members").toString(),
              text(Language::Tr, "common.membersCount", {{"count", 3}}));
    EXPECT_EQ(probe->property("language").toString(), u"tr");
    EXPECT_EQ(probe->property("preference").toString(), u"tr");
}

TEST_F(I18nInQml, BindingsFollowTheSystemLanguage)
{
    parlino::test::DisplayLanguageScope scope(QStringLiteral("system"), QStringLiteral("tr-TR"));
    auto probe = create(kProbe);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->property("title").toString(), text(Language::Tr, "presence.online"));

    setSystemLanguageSource([] { return std::optional<QString>(QStringLiteral("en-GB")); });
    // Nothing changes until the platform says so.
    EXPECT_EQ(probe->property("language").toString(), u"tr");
    announceLocaleChange();
    EXPECT_EQ(probe->property("title").toString(), u"Online");
    EXPECT_EQ(probe->property("language").toString(), u"en");
}

TEST_F(I18nInQml, ViewsChangeThePreferenceThroughTheStore)
{
    parlino::test::DisplayLanguageScope scope(QStringLiteral("system"), QStringLiteral("tr-TR"));
    auto probe = create(R"(
import QtQuick
import Parlino
QtObject {
    property string title: I18n.t("presence.offline")
    function choose(value) { I18n.localePreference = value }
}
)");
    ASSERT_TRUE(probe);
    QMetaObject::invokeMethod(probe.get(), "choose", Q_ARG(QVariant, QStringLiteral("en")));
    EXPECT_EQ(SettingsStore::shared().localePreference(), u"en");
    EXPECT_EQ(probe->property("title").toString(), u"Offline");
}

TEST_F(I18nInQml, HelpersTakeTheLanguageToStayReactive)
{
    parlino::test::DisplayLanguageScope scope(QStringLiteral("en"), std::nullopt);
    auto probe = create(R"(
import QtQuick
import Parlino
QtObject {
    property string date: I18n.formatDate(new Date(2024, 2, 5, 15, 7), {}, I18n.locale)
    property string number: I18n.formatNumber(1234.5, {}, I18n.locale)
    property int order: I18n.compareText("item 9", "item 10", I18n.locale)
    property string lower: I18n.toLocaleLower("IŞIK", I18n.locale)
    property string textNow: I18n.text("presence.dnd")
}
)");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->property("date").toString(), u"March 05, 2024");
    EXPECT_EQ(probe->property("number").toString(), u"1,234.5");
    EXPECT_LT(probe->property("order").toInt(), 0);
    EXPECT_EQ(probe->property("lower").toString(), QString::fromUtf8("işik"));
    EXPECT_EQ(probe->property("textNow").toString(), u"Do not disturb");

    SettingsStore::shared().setLocalePreference(QStringLiteral("tr"));
    EXPECT_EQ(probe->property("date").toString(), QString::fromUtf8("05 Mart 2024"));
    EXPECT_EQ(probe->property("number").toString(), u"1.234,5");
    EXPECT_EQ(probe->property("lower").toString(), QString::fromUtf8("ışık"));
}

} // namespace
