#pragma once

#include "media/AudioBackend.h"

#include <optional>
#include <string>
#include <vector>

namespace parlino::voice::device {

struct DeviceChoice
{
    // Empty when there is no device at all.
    std::optional<media::AudioDeviceInfo> device;
    // The wanted id was given but is not among the devices.
    bool fellBack = false;
};

// The wanted device when it is present, else the system default, else the first one. An empty
// wanted id means the default.
DeviceChoice chooseDevice(const std::vector<media::AudioDeviceInfo>& devices,
                          const std::string& wantedId);

// Whether a stream running on `currentId` has to move after the device list changed: its device
// is gone, or it follows the default (no wanted id) and the default is now another device.
bool streamMustMove(const std::vector<media::AudioDeviceInfo>& devices, const std::string& wantedId,
                    const std::string& currentId);

} // namespace parlino::voice::device
