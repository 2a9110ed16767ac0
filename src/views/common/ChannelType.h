#pragma once

// The two kinds of channel as the views tell them apart.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

namespace channel_type {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChannelType)
enum Type { Text, Voice };
Q_ENUM_NS(Type)
} // namespace channel_type
using ChannelType = channel_type::Type;

// The service names a voice channel "voice"; anything else is read as text.
inline ChannelType channelTypeOf(const QString& serviceType)
{
    return serviceType == QLatin1String("voice") ? ChannelType::Voice : ChannelType::Text;
}

} // namespace parlino::views
