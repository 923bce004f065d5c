/*
 * Carries out single DDE transactions with another program through the desktopPlatform() calls.
 * The constructor opens one DDE instance, which the object keeps until its destructor. In between,
 * execute and request each create string handles, connect with retries, perform one transaction
 * and disconnect, so no conversation outlives a call. Both report through m_lastError: it is
 * cleared at the start, and an empty text at the end is what makes them return true.
 */
#include "Keel/DDEClientFor3rdParty.h"

#include "Keel/DesktopPlatform.h"

#include <initializer_list>
#include <vector>

using RTE::Private::desktopPlatform;

namespace {

constexpr int transactionTimeoutMs = 1000;
constexpr int connectionRetries = 50;
constexpr std::chrono::milliseconds retryPause{100};

const QString creationFailed = QStringLiteral("DDE-Client: Service, Topic or Item Creation failed!");

// String handles of one operation, freed when it ends.
class Handles
{
public:
    Handles(std::uint32_t instance, std::initializer_list<const std::string*> texts) : m_instance(instance)
    {
        // A handle that could not be created is stored as null rather than skipped, so an index
        // always matches the position of its text in the list. The callers test for null by that
        // index.
        for (const std::string* text : texts)
            m_handles.push_back(desktopPlatform().ddeCreateStringHandle(instance, *text));
    }

    ~Handles()
    {
        for (void* handle : m_handles)
            if (handle)
                desktopPlatform().ddeFreeStringHandle(m_instance, handle);
    }

    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    void* operator[](std::size_t index) const { return m_handles[index]; }

private:
    std::uint32_t m_instance;
    std::vector<void*> m_handles;
};

} // namespace

DDEClientFor3rdParty::DDEClientFor3rdParty() : m_instance(desktopPlatform().ddeInitialize())
{
    if (m_instance == 0)
        m_lastError = QStringLiteral("DDE-Client: Initialization failed!");
}

DDEClientFor3rdParty::~DDEClientFor3rdParty()
{
    // The conversation belongs to the instance, so it has to be closed before the instance is
    // released.
    if (m_conversation)
        desktopPlatform().ddeDisconnect(m_conversation);
    if (m_instance != 0)
        desktopPlatform().ddeUninitialize(m_instance);
}

bool DDEClientFor3rdParty::connect(void* service, void* topic)
{
    m_conversation = desktopPlatform().ddeConnect(m_instance, service, topic);
    // One attempt has been made already, so a server that never answers costs 51 attempts and 50
    // pauses of 100 ms. The calling thread is blocked for at least 5 seconds before the error is
    // set.
    for (int retry = 0; !m_conversation && retry < connectionRetries; ++retry) {
        desktopPlatform().sleep(retryPause);
        m_conversation = desktopPlatform().ddeConnect(m_instance, service, topic);
    }
    if (!m_conversation)
        m_lastError = QStringLiteral("DDE-Client: Can't connect to service!");
    return m_conversation != nullptr;
}

bool DDEClientFor3rdParty::execute(const std::string& service, const std::string& topic, const std::string& command)
{
    m_lastError.clear();
    // Declared outside the branches so that the string handles stay alive through connecting, the
    // transaction and disconnecting; they are freed on return.
    const Handles handles(m_instance, {&service, &topic});
    if (!handles[0] || !handles[1]) {
        m_lastError = creationFailed;
    } else if (connect(handles[0], handles[1])) {
        desktopPlatform().ddeExecute(m_conversation, command, transactionTimeoutMs);
        desktopPlatform().ddeDisconnect(m_conversation);
        m_conversation = nullptr;
    }
    return m_lastError.isEmpty();
}

bool DDEClientFor3rdParty::request(const std::string& service, const std::string& topic, const std::string& item,
                                   std::string& answer)
{
    m_lastError.clear();
    answer.clear();
    const Handles handles(m_instance, {&service, &topic, &item});
    if (!handles[0] || !handles[1]) {
        m_lastError = creationFailed;
    } else if (connect(handles[0], handles[1])) {
        desktopPlatform().ddeRequest(m_conversation, handles[2], transactionTimeoutMs, answer);
        desktopPlatform().ddeDisconnect(m_conversation);
        m_conversation = nullptr;
    }
    return m_lastError.isEmpty();
}

bool DDEClientFor3rdParty::test(const std::string& service, const std::string& topic)
{
    const Handles handles(m_instance, {&service, &topic});
    if (!handles[0] || !handles[1])
        return false;
    // A single attempt without the retry loop, held in a local variable, so a probe returns
    // without the retry pauses and leaves m_conversation as it was.
    void* conversation = desktopPlatform().ddeConnect(m_instance, handles[0], handles[1]);
    if (!conversation)
        return false;
    desktopPlatform().ddeDisconnect(conversation);
    return true;
}

QString DDEClientFor3rdParty::lastError() const
{
    return m_lastError;
}
