#pragma once

// The desktop's view of the client: the entry that makes it the `parlino:` link handler and the
// per-user entry that starts it hidden at login.

namespace parlino::host {

class DesktopEntries
{
public:
    virtual ~DesktopEntries() = default;
    // Makes the client the handler of `parlino:` links; false when that could not be written.
    virtual bool registerUrlScheme() = 0;
    virtual bool isAutostartEnabled() const = 0;
    // False when the entry could not be written or removed; nothing half-written stays behind.
    virtual bool setAutostartEnabled(bool enabled) = 0;
};

// Keeps everything in memory, for tests.
class FakeDesktopEntries : public DesktopEntries
{
public:
    bool registerUrlScheme() override
    {
        registered = true;
        return true;
    }
    bool isAutostartEnabled() const override { return autostart; }
    bool setAutostartEnabled(bool enabled) override
    {
        autostart = enabled;
        return true;
    }

    bool registered = false;
    bool autostart = false;
};

} // namespace parlino::host
