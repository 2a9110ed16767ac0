#include "views/common/ViewModel.h"

#include "i18n/LocalePreference.h"

namespace parlino::views {

ViewModel::ViewModel(QObject* parent)
    : QObject(parent)
{
    connect(&i18n::LocalePreference::instance(), &i18n::LocalePreference::changed, this,
            [this] { retranslate(); });
}

void ViewModel::classBegin()
{
    adopt(ViewContext::of(this));
}

void ViewModel::componentComplete()
{}

void ViewModel::adopt(ViewContext* context)
{
    if (m_context || !context)
        return;
    m_context = context;
    contextReady();
}

} // namespace parlino::views
