/*
 * Tests how manuals are opened, how a PDF reader is steered over DDE and how the separate viewer
 * program is launched. In most tests a FakeDesktop stands in as the current DesktopPlatform while
 * it lives: it answers from its public fields and records opens, starts, sleeps and DDE commands.
 * A test therefore sets the fields first, runs the code and compares the records last. The hook
 * tests instead plug a host's functions into a manuals object, and the last test launches a real
 * shell script.
 */
#include "Keel/ApplicationManuals.h"
#include "Keel/DDEClientFor3rdParty.h"
#include "Keel/DesktopPlatform.h"
#include "Keel/ManualInfo.h"
#include "Keel/NoRixViewerLaunchControl.h"

#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <list>
#include <set>
#include <thread>

namespace application_manuals_test_file {

namespace {

using RTE::ApplicationManuals;
using RTE::Private::DesktopPlatform;

// A desktop that records what it is asked and answers as configured, with DDE servers of its own.
class FakeDesktop : public DesktopPlatform
{
public:
    // Takes over as the platform and remembers the one before, which the destructor puts back.
    // Fakes that overlap must therefore be destroyed in reverse order of their construction.
    FakeDesktop() : m_previous(RTE::Private::setDesktopPlatform(this)) {}
    ~FakeDesktop() override { RTE::Private::setDesktopPlatform(m_previous); }

    int openDocument(const QString& file) override
    {
        calls << "open " + file;
        return openResult;
    }
    int findProgram(const QString&, QString& found) override
    {
        // The program is filled in even when findResult is a failure, so the caller has to go by
        // the return value.
        found = program;
        return findResult;
    }
    int startProgram(const QString& started, const QString& document) override
    {
        calls << "start " + started + " " + document;
        return startResult;
    }
    // This 24 reappears in the service names acroviewR24 and acroviewA24 that the Adobe test
    // expects.
    int programMajorVersion(const QString&) override { return 24; }
    bool acrobatDdeNames(QByteArray& service, QByteArray& topic) override
    {
        service = acrobatService;
        topic = acrobatTopic;
        // An empty service stands for names that are not registered; the code under test then
        // builds them from the program and its version.
        return !acrobatService.isEmpty();
    }
    QString viewerProgram() override { return viewer; }
    // Records the wait without waiting, so the retry loops finish at once and can be counted.
    void sleep(std::chrono::milliseconds duration) override { calls << QStringLiteral("sleep %1").arg(duration.count()); }

    std::uint32_t ddeInitialize() override { return 7; }
    void ddeUninitialize(std::uint32_t) override {}
    DdeHandle ddeCreateStringHandle(std::uint32_t, const std::string& text) override
    {
        // A std::list does not move its elements when it grows, so the handle stays valid as long
        // as the fake, and freeing a handle can be a no-op.
        return &m_strings.emplace_back(text);
    }
    void ddeFreeStringHandle(std::uint32_t, DdeHandle) override {}
    DdeHandle ddeConnect(std::uint32_t, DdeHandle service, DdeHandle topic) override
    {
        const std::string& s = *static_cast<std::string*>(service);
        const std::string& t = *static_cast<std::string*>(topic);
        // A connection needs a listed pair of service and topic and a remaining count; a refused
        // attempt uses none up.
        if (!servers.count({s, t}) || connections == 0)
            return nullptr;
        --connections;
        // The conversation handle points to the text "service|topic", which ddeExecute puts in
        // front of each recorded command.
        return &m_strings.emplace_back(s + "|" + t);
    }
    void ddeDisconnect(DdeHandle) override {}
    void ddeExecute(DdeHandle conversation, const std::string& command, int) override
    {
        executed.push_back(*static_cast<std::string*>(conversation) + "|" + command);
    }
    bool ddeRequest(DdeHandle, DdeHandle item, int, std::string& answer) override
    {
        answer = "reply to " + *static_cast<std::string*>(item);
        return true;
    }

    int openResult = Started;
    int findResult = Started;
    int startResult = Started;
    QString program = QStringLiteral("/opt/reader/reader");
    QByteArray acrobatService, acrobatTopic;
    QString viewer;
    std::set<std::pair<std::string, std::string>> servers;
    // Number of connects that may still succeed. At 0 even a listed server refuses; the default is
    // far more than these tests use.
    int connections = 1000;
    // Opens, starts and sleeps in the order they came; DDE commands go to executed instead.
    QStringList calls;
    std::vector<std::string> executed;

private:
    DesktopPlatform* m_previous;
    std::list<std::string> m_strings;
};

// Shorthand with an empty opener function; the help page test calls ApplicationManuals::display
// itself because it needs a real one.
OpenManualError::Info display(const QString& file, const QString& destination)
{
    return ApplicationManuals::display(file, destination, {});
}

TEST(ManualsDisplay, PlainDocumentsOpenThroughTheShell)
{
    FakeDesktop desktop;
    struct Case
    {
        int shellResult;
        int code;
        const char* message;
    };
    // Results Started and 2 count as success. 3 and 11 have texts of their own and give code 5,
    // while 27 has none and gives code 4 with the bare number.
    for (const Case& c : {Case{DesktopPlatform::Started, 0, ""}, Case{2, 0, ""},
                          Case{3, 5, "HTML-Error: Path not found"}, Case{11, 5, "HTML-Error: Invalid execution file"},
                          Case{27, 4, "HTML-Error 27"}}) {
        desktop.openResult = c.shellResult;
        const auto result = display("/docs/notes.txt", QString());
        EXPECT_EQ(result.code, c.code) << c.shellResult;
        EXPECT_EQ(result.message, c.message) << c.shellResult;
    }
    EXPECT_EQ(desktop.calls.value(0), "open /docs/notes.txt");
}

TEST(ManualsDisplay, WithoutARegisteredProgram)
{
    FakeDesktop desktop;
    desktop.findResult = DesktopPlatform::NoAssociation;
    // The extension is matched without regard to case, so Pdf gets the same message as pdf.
    auto result = display("/docs/Manual.Pdf", QString());
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.message, "There is no viewer for pdf files (e.g. Acrobat Reader) registered in your system!\n"
                              "Please install a pdf viewer to read NoRix manuals.");
    result = display("/docs/help.htm", "intro");
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.message, "There is no browser for htm(l) files registered in your system!\n"
                              "Please install a browser to view NoRix help files.");
    // The lookup fails before anything is opened or started, so no call is recorded.
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST(ManualsDisplay, HelpPagesOpenAtTheirAnchorThroughTheOpener)
{
    FakeDesktop desktop;
    QUrl opened;
    // The opener returns false and the code is still 0, so its answer does not decide the result.
    const auto result = ApplicationManuals::display("/docs/help.htm", "intro", [&](const QUrl& url) {
        opened = url;
        return false;
    });
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(opened.isLocalFile());
    EXPECT_EQ(opened.path(), "/docs/help.htm");
    EXPECT_EQ(opened.fragment(), "#intro");
}

TEST(ManualsDisplay, PdfManualsStartTheReaderWithTheFileAsItsParameter)
{
    FakeDesktop desktop;
    // Without destination, and with a destination that an unknown reader cannot be steered to.
    EXPECT_EQ(display("/docs/Manual.pdf", QString()).code, 0);
    EXPECT_EQ(display("/docs/Manual.pdf", "chap3").code, 0);
    // Both calls leave the same record: a destination that cannot be used is dropped and not
    // reported as an error.
    EXPECT_EQ(desktop.calls, (QStringList{"start /opt/reader/reader /docs/Manual.pdf",
                                          "start /opt/reader/reader /docs/Manual.pdf"}));
    // Results of starting a program are translated like those of the shell: 3 gives the same text
    // as in the plain document test.
    desktop.startResult = 3;
    EXPECT_EQ(display("/docs/Manual.pdf", QString()).message, "HTML-Error: Path not found");
}

TEST(ManualsDisplay, SumatraIsSteeredToTheDestination)
{
    FakeDesktop desktop;
    desktop.program = "C:/Program Files/SumatraPDF/SumatraPDF.exe";
    desktop.servers = {{"sumatra", "control"}};
    const auto result = display("c:/docs/Manual.pdf", "chap3");
    EXPECT_EQ(result.code, 0);
    // Sumatra takes the file and the destination in one command, whereas the Adobe readers below
    // get two, DocOpen and then DocGoToNameDest.
    EXPECT_EQ(desktop.executed,
              std::vector<std::string>{"sumatra|control|[GotoNamedDest(\"c:/docs/Manual.pdf\",\"chap3\")]"});
}

TEST(ManualsDisplay, AdobeReadersAreSteeredOverTheirVersionedService)
{
    struct Case
    {
        const char* program;
        QByteArray registeredService, registeredTopic;
        const char* service;
        const char* topic;
    };
    // Acrobat.exe leads to the letter R and AdbeRdr.exe to the letter A, each followed by the
    // major version. In the third case the registered names take the place of the built ones.
    for (const Case& c : {Case{"C:/Adobe/Acrobat DC/Acrobat.exe", {}, {}, "acroviewR24", "control"},
                          Case{"C:/Adobe/Reader/AdbeRdr.exe", {}, {}, "acroviewA24", "control"},
                          Case{"C:/Adobe/Reader/AdbeRdr.exe", "AcroRegistered", "registeredTopic", "AcroRegistered",
                               "registeredTopic"}}) {
        // A new fake for each case, so that executed starts empty and the comparison sees this
        // case's commands alone.
        FakeDesktop desktop;
        desktop.program = c.program;
        desktop.acrobatService = c.registeredService;
        desktop.acrobatTopic = c.registeredTopic;
        desktop.servers = {{c.service, c.topic}};
        EXPECT_EQ(display("/docs/Manual.pdf", "chap3").code, 0) << c.program;
        const std::string prefix = std::string(c.service) + "|" + c.topic + "|";
        EXPECT_EQ(desktop.executed, (std::vector<std::string>{prefix + "[DocOpen(\"/docs/Manual.pdf\")]",
                                                              prefix + "[DocGoToNameDest(\"/docs/Manual.pdf\",\"chap3\")]"}))
            << c.program;
    }
}

TEST(ManualsDisplay, AReaderThatNeverAnswersIsTriedThirtyTimes)
{
    FakeDesktop desktop;
    desktop.program = "C:/SumatraPDF/SumatraPDF.exe";
    EXPECT_EQ(display("/docs/Manual.pdf", "chap3").code, 0);
    // 31 waits of 100 ms would take 3.1 seconds on a real desktop. The result is still 0, although
    // no command was sent.
    EXPECT_EQ(desktop.calls.count("sleep 100"), 31);
    EXPECT_TRUE(desktop.executed.empty());
}

TEST(ManualsDisplay, AFailedCommandReportsTheClientsError)
{
    FakeDesktop desktop;
    desktop.program = "C:/SumatraPDF/SumatraPDF.exe";
    desktop.servers = {{"sumatra", "control"}};
    // The reader answers the test, then no more.
    desktop.connections = 1;
    const auto result = display("/docs/Manual.pdf", "chap3");
    // The client's last error becomes the message unchanged, under code 4. This differs from a
    // reader that does not answer at all, which gives 0.
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.message, "DDE-Client: Can't connect to service!");
}

TEST(ManualsDisplay, TextsThatWouldBreakTheReaderCommandAreRefused)
{
    FakeDesktop desktop;
    desktop.program = "C:/SumatraPDF/SumatraPDF.exe";
    desktop.servers = {{"sumatra", "control"}};
    // In a reader command quotes enclose the arguments and brackets enclose the command, so
    // neither may occur in the file or the destination. The first destination would otherwise end
    // its string early and add a Quit command.
    for (const auto& [file, destination] : {std::pair<QString, QString>{"/docs/Manual.pdf", "a\")][Quit()][(\""},
                                            {"/docs/Manual.pdf", "chap[3]"}, {"/docs/Man\"ual.pdf", "chap3"},
                                            {"/docs/[x]/Manual.pdf", "chap3"}}) {
        EXPECT_EQ(display(file, destination).code, 4) << destination.toStdString();
    }
    // The texts are checked before the reader is started: there is no start and no wait on record.
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_TRUE(desktop.executed.empty());
}

TEST(ManualsDisplay, OnThisDesktopAMissingManualHasNoViewer)
{
    // No fake is installed here, so the default platform answers; 5 is also the code for a missing
    // viewer in the tests above.
    EXPECT_EQ(display("/no/such/Manual.pdf", "chap3").code, 5);
}

// The host's side: a manuals object with its three functions.
class HostManuals : public ApplicationManuals
{
public:
    // The functions keep a reference to the log, and copies of this object take the functions
    // along, so the log must outlive them all.
    explicit HostManuals(QStringList& log)
    {
        setExtractFunction([&log](const QString& manual) { log << "extract " + manual; });
        setOpenChapterInApplicationManualFunction([&log](const QString& chapter) { log << "chapter " + chapter; });
        setOpenChapterInManualFunction([&log](const QString& manual, const QString& chapter, bool flag) {
            log << QStringLiteral("manual %1 %2 %3").arg(manual, chapter).arg(flag);
            return OpenManualError::Info{4, "from host"};
        });
    }
};

TEST(ManualsHooks, RequestsGoToTheCurrentManualsObject)
{
    QStringList log;
    const QString notConfigured = "ApplicationManuals not configured or not existing.";
    EXPECT_EQ(ApplicationManuals::openHardwareManual("Laser").message, notConfigured);
    // Without a current object this does nothing; the log compared at the end has no entry for it.
    ApplicationManuals::open("Laser", "Safety");
    {
        HostManuals manuals(log);
        ApplicationManuals::open("Laser", "Safety");
        ApplicationManuals::open("Intro");
        // An empty name gives 2 while there is a current object, but 1 at the end of the test, so
        // the missing object is the first thing reported.
        EXPECT_EQ(ApplicationManuals::openHardwareManual("").code, 2);
        const auto result = ApplicationManuals::openHardwareManual("Laser");
        EXPECT_EQ(result.code, 4);
        EXPECT_EQ(result.message, "from host");
        {
            // A copy has the functions but does not take over; destroying it leaves no current object.
            const HostManuals copy(manuals);
        }
        EXPECT_EQ(ApplicationManuals::openHardwareManual("Laser").code, 1);
    }
    // With a manual and a chapter, open passes the flag as true, printed as 1; with one argument
    // it goes to the chapter function. openHardwareManual first extracts the manual and then opens
    // it with an empty chapter, hence the two spaces, and with the flag false.
    EXPECT_EQ(log, (QStringList{"manual Laser Safety 1", "chapter Intro", "extract Laser", "manual Laser  0"}));
    EXPECT_EQ(ApplicationManuals::openHardwareManual("").code, 1);
}

TEST(ManualInfo, KeepsManualAndDestination)
{
    const RTE::ManualInfo info("Laser.pdf", "chap3");
    RTE::ManualInfo copy;
    copy = info;
    EXPECT_EQ(copy.manual, "Laser.pdf");
    EXPECT_EQ(copy.destination, "chap3");
}

TEST(DDEClient, WithoutDdeEveryOperationFails)
{
    DDEClientFor3rdParty client;
    EXPECT_EQ(client.lastError(), "DDE-Client: Initialization failed!");
    EXPECT_FALSE(client.test("sumatra", "control"));
    // test leaves the error from the constructor in place, while execute sets one of its own.
    EXPECT_EQ(client.lastError(), "DDE-Client: Initialization failed!");
    EXPECT_FALSE(client.execute("sumatra", "control", "[x]"));
    EXPECT_EQ(client.lastError(), "DDE-Client: Service, Topic or Item Creation failed!");
    std::string answer = "old";
    EXPECT_FALSE(client.request("sumatra", "control", "item", answer));
    // A failed request clears the answer, so the old text cannot pass for a reply.
    EXPECT_TRUE(answer.empty());
}

TEST(DDEClient, RequestsAndRetriedConnections)
{
    FakeDesktop desktop;
    desktop.servers = {{"srv", "top"}};
    // The client initializes DDE in its constructor, so the fake has to be in place before this
    // line.
    DDEClientFor3rdParty client;
    EXPECT_TRUE(client.lastError().isEmpty());
    std::string answer;
    EXPECT_TRUE(client.request("srv", "top", "item", answer));
    EXPECT_EQ(answer, "reply to item");
    EXPECT_TRUE(client.execute("srv", "top", "[cmd]"));
    EXPECT_EQ(desktop.executed, std::vector<std::string>{"srv|top|[cmd]"});

    // Drops the earlier records so that the count below covers the failing execute alone.
    desktop.calls.clear();
    EXPECT_FALSE(client.execute("other", "top", "[cmd]"));
    EXPECT_EQ(client.lastError(), "DDE-Client: Can't connect to service!");
    // 50 waits of 100 ms: execute would keep trying for 5 seconds before it reports the error.
    EXPECT_EQ(desktop.calls.count("sleep 100"), 50);
    EXPECT_FALSE(client.test("other", "top"));
    EXPECT_TRUE(client.test("srv", "top"));
}

// Gives each test a temporary directory of its own, which is removed with its content when the
// fixture goes.
class ViewerLauncher : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    QTemporaryDir scratch;
};

TEST_F(ViewerLauncher, ThisDesktopHasNoViewer)
{
    EXPECT_FALSE(NoRixViewerLaunchControl::isViewerInstalled());
    EXPECT_FALSE(NoRixViewerLaunchControl::launchViewerDetachedWithArgs({"a"}));
}

TEST_F(ViewerLauncher, EachItemIsOneArgument)
{
    const QString viewer = scratch.filePath("viewer.sh");
    const QString output = scratch.filePath("arguments.txt");
    // The script prints each argument in brackets on a line of its own. It writes to a .part file
    // and renames it at the end, so an output file that exists is complete.
    FileTest::write(viewer, QStringLiteral("#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                                .arg(output)
                                .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    FakeDesktop desktop;
    desktop.viewer = viewer;
    // A configured viewer is not enough: launching fails until isViewerInstalled has looked the
    // program up.
    EXPECT_FALSE(NoRixViewerLaunchControl::launchViewerDetachedWithArgs({"before lookup"}));
    ASSERT_TRUE(NoRixViewerLaunchControl::isViewerInstalled());
    EXPECT_FALSE(NoRixViewerLaunchControl::launchViewerDetachedWithArgs({}));
    ASSERT_TRUE(NoRixViewerLaunchControl::launchViewerDetachedWithArgs({"a b", "c", "\"d\" e"}));
    // The viewer runs detached, so the test polls for its output, at most 200 times 50 ms, or 10
    // seconds.
    for (int wait = 0; wait < 200 && !QFileInfo::exists(output); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Spaces and quotes arrive as given: "a b" is not split, and the quotes around d are kept.
    EXPECT_EQ(FileTest::read(output), "[a b]\n[c]\n[\"d\" e]\n");

    // Another lookup replaces the earlier result, so once it fails the old path can no longer be
    // launched.
    desktop.viewer = scratch.filePath("missing");
    EXPECT_FALSE(NoRixViewerLaunchControl::isViewerInstalled());
    EXPECT_FALSE(NoRixViewerLaunchControl::launchViewerDetachedWithArgs({"a"}));
}

} // namespace

} // namespace application_manuals_test_file
