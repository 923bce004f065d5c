#pragma once

namespace RTE {

// The process-wide operating-system service.
class OperatingSystem
{
public:
    static OperatingSystem& GetInstance();

    // This build runs on Linux only.
    bool IsLinux() const { return true; }

private:
    OperatingSystem() = default;
    ~OperatingSystem() = default;
    OperatingSystem(const OperatingSystem&) = delete;
    OperatingSystem& operator=(const OperatingSystem&) = delete;
};

} // namespace RTE
