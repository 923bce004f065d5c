// The Linux desktop: documents open through xdg-open, which takes no named destinations;
// there is no DDE, no registry of version or installer data and no installed viewer.
#include "Keel/DesktopPlatform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <thread>

namespace RTE::Private {

namespace {

class LinuxDesktop : public DesktopPlatform
{
public:
    int openDocument(const QString& file) override
    {
        QString opener;
        // Started is 42 and so passes the test against 31. Any other result is handed on
        // unchanged, for example 2 for a missing file.
        const int found = findProgram(file, opener);
        return found > NoAssociation ? startProgram(opener, file) : found;
    }

    int findProgram(const QString& file, QString& program) override
    {
        // Tested first so that a missing file is reported as 2, even on a desktop that has no
        // xdg-open either.
        if (!QFileInfo::exists(file))
            return FileNotFound;
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        return program.isEmpty() ? NoAssociation : Started;
    }

    int startProgram(const QString& program, const QString& document) override
    {
        // Success means only that the process was started; whether a document appeared is not
        // known. The document is passed as a list element, without a shell, so a name with spaces
        // remains one argument.
        return QProcess::startDetached(program, QStringList{document}) ? Started : InvalidProgram;
    }

    int programMajorVersion(const QString&) override { return 0; }
    bool acrobatDdeNames(QByteArray&, QByteArray&) override { return false; }
    QString viewerProgram() override { return {}; }
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    // An instance of 0 tells the DDE client that there is no DDE. As the string handles below are
    // null too, its operations end at the handle check and never enter the connection retries with
    // their pauses.
    std::uint32_t ddeInitialize() override { return 0; }
    void ddeUninitialize(std::uint32_t) override {}
    DdeHandle ddeCreateStringHandle(std::uint32_t, const std::string&) override { return nullptr; }
    void ddeFreeStringHandle(std::uint32_t, DdeHandle) override {}
    DdeHandle ddeConnect(std::uint32_t, DdeHandle, DdeHandle) override { return nullptr; }
    void ddeDisconnect(DdeHandle) override {}
    void ddeExecute(DdeHandle, const std::string&, int) override {}
    bool ddeRequest(DdeHandle, DdeHandle, int, std::string&) override { return false; }
};

LinuxDesktop systemDesktop;
// Not owned: a replacement is never deleted here and has to stay alive until another platform is
// set.
DesktopPlatform* current = &systemDesktop;

} // namespace

DesktopPlatform& desktopPlatform()
{
    return *current;
}

DesktopPlatform* setDesktopPlatform(DesktopPlatform* platform)
{
    // The result is never null, as it may be the system's own object; handing it back to this
    // function restores the former state.
    DesktopPlatform* previous = current;
    current = platform ? platform : &systemDesktop;
    return previous;
}

} // namespace RTE::Private
