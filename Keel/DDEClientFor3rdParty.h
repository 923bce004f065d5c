#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A small DDE client for steering other programs (PDF readers). Where the desktop offers no
// DDE the instance stays uninitialised and every operation fails.
class DDEClientFor3rdParty
{
public:
    DDEClientFor3rdParty();
    ~DDEClientFor3rdParty();
    DDEClientFor3rdParty(const DDEClientFor3rdParty&) = delete;
    DDEClientFor3rdParty& operator=(const DDEClientFor3rdParty&) = delete;

    // True when the command was delivered; the server's verdict on it is not known.
    bool execute(const std::string& service, const std::string& topic, const std::string& command);
    bool request(const std::string& service, const std::string& topic, const std::string& item, std::string& answer);
    // Whether the server answers at all; leaves the last error alone.
    bool test(const std::string& service, const std::string& topic);
    QString lastError() const;

private:
    // Connects to the open service and topic handles, retrying for a while.
    bool connect(void* service, void* topic);

    std::uint32_t m_instance = 0;
    void* m_conversation = nullptr;
    QString m_lastError;
};
