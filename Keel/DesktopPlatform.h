#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>

namespace RTE::Private {

// What the manual opener, the DDE client and the viewer launcher need of the desktop. Results
// of the opening operations follow the shell's convention: above 31 is success; 2 file not
// found, 3 path not found, 11 invalid program file, 31 no program registered, others failures.
class DesktopPlatform
{
public:
    static constexpr int Started = 42;
    static constexpr int FileNotFound = 2;
    static constexpr int PathNotFound = 3;
    static constexpr int InvalidProgram = 11;
    static constexpr int NoAssociation = 31;

    using DdeHandle = void*;

    virtual ~DesktopPlatform() = default;

    // Opens a document with the program registered for it.
    virtual int openDocument(const QString& file) = 0;
    // The program registered for the file.
    virtual int findProgram(const QString& file, QString& program) = 0;
    // Starts the program with the document as its one parameter.
    virtual int startProgram(const QString& program, const QString& document) = 0;
    // The major number of the program file's version; 0 when it has none.
    virtual int programMajorVersion(const QString& program) = 0;
    // The DDE service and topic that the installed Acrobat registered; false when there are none.
    virtual bool acrobatDdeNames(QByteArray& service, QByteArray& topic) = 0;
    // The installed viewer application; empty when none is installed.
    virtual QString viewerProgram() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;

    // DDE client services; an instance of 0 means that DDE is not available.
    virtual std::uint32_t ddeInitialize() = 0;
    virtual void ddeUninitialize(std::uint32_t instance) = 0;
    virtual DdeHandle ddeCreateStringHandle(std::uint32_t instance, const std::string& text) = 0;
    virtual void ddeFreeStringHandle(std::uint32_t instance, DdeHandle handle) = 0;
    virtual DdeHandle ddeConnect(std::uint32_t instance, DdeHandle service, DdeHandle topic) = 0;
    virtual void ddeDisconnect(DdeHandle conversation) = 0;
    // Sends the bytes with their final zero; the outcome is not reported.
    virtual void ddeExecute(DdeHandle conversation, const std::string& command, int timeoutMs) = 0;
    // Requests an item as plain text; false when no data came back.
    virtual bool ddeRequest(DdeHandle conversation, DdeHandle item, int timeoutMs, std::string& answer) = 0;
};

// The platform in use: the system's, unless a test replaced it.
DesktopPlatform& desktopPlatform();
// Replaces the platform and returns the one before; nullptr goes back to the system's.
DesktopPlatform* setDesktopPlatform(DesktopPlatform* platform);

} // namespace RTE::Private
