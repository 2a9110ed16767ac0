#include "voice/device/DeviceChoice.h"

#include <algorithm>

namespace parlino::voice::device {

namespace {
const media::AudioDeviceInfo* findId(const std::vector<media::AudioDeviceInfo>& devices,
                                     const std::string& id)
{
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [&](const media::AudioDeviceInfo& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}
} // namespace

DeviceChoice chooseDevice(const std::vector<media::AudioDeviceInfo>& devices,
                          const std::string& wantedId)
{
    DeviceChoice choice;
    if (!wantedId.empty()) {
        if (const auto* wanted = findId(devices, wantedId)) {
            choice.device = *wanted;
            return choice;
        }
        choice.fellBack = true;
    }
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [](const media::AudioDeviceInfo& d) { return d.isDefault; });
    if (it != devices.end())
        choice.device = *it;
    else if (!devices.empty())
        choice.device = devices.front();
    return choice;
}

bool streamMustMove(const std::vector<media::AudioDeviceInfo>& devices, const std::string& wantedId,
                    const std::string& currentId)
{
    const DeviceChoice choice = chooseDevice(devices, wantedId);
    if (!choice.device)
        return !currentId.empty();
    return choice.device->id != currentId;
}

} // namespace parlino::voice::device
