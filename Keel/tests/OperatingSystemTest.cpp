/*
 * Checks the operating system singleton on a Linux host. Where the right answer depends on the
 * machine, such as pointer size, hypervisor bit or current language, the test works it out by a
 * second route; elsewhere it compares with fixed values. The tests share only the singleton and
 * can run in any order.
 */
#include "Keel/InstructionSet.h"
#include "Keel/OperatingSystem/OperatingSystem.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace operating_system_test_file {

namespace {

RTE::OperatingSystem& os()
{
    return RTE::OperatingSystem::GetInstance();
}

TEST(OperatingSystem, LinuxIsNoWindowsVersion)
{
    EXPECT_TRUE(os().IsLinux());
    EXPECT_EQ(os().GetOperatingSystemName(), "Linux");
    const bool windows[] = {os().IsWin98(),         os().IsWinNT(),       os().IsWin2000(),    os().IsWinXP(),
                            os().IsWin2003Server(), os().IsWin2008Server(), os().IsWinVista(), os().IsWindows7(),
                            os().IsWindows8(),      os().IsWindows8_1(),  os().IsWindows10(),  os().IsWindows11(),
                            os().IsWin64bit(),      os().IsUnknown(),     os().IsTerminalServer()};
    for (std::size_t i = 0; i < std::size(windows); ++i)
        EXPECT_FALSE(windows[i]) << i;
    EXPECT_EQ(os().Is64bitExecutable(), sizeof(void*) == 8);
    // Bit 31 of ecx in cpuid leaf 1 is the hypervisor bit, so this holds on bare metal and in a
    // guest.
    EXPECT_EQ(os().IsVirtualMachine(), ((Common::Private::NativeCpuid(1, 0).ecx >> 31) & 1u) != 0);
}

TEST(OperatingSystem, LanguageFollowsTheLocaleName)
{
    // Region, encoding and modifier do not matter: de_AT gives 0x0407 like de_DE.UTF-8. C and
    // POSIX count as English; Italian and an empty name give 0.
    const std::pair<const char*, int> cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0407},  {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0409},
        {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},  {"fr_CA@euro", 0x040C},  {"it_IT.UTF-8", 0},
        {"", 0},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(RTE::Private::languageIdFromLocaleName(QString::fromLatin1(name)), id) << name;

    // The low byte holds the language: 0x040C & 0xFF is 12, French.
    const int primary = os().GetLanguageID() & 0xFF;
    EXPECT_EQ(os().IsLanguageGerman(), primary == 7);
    EXPECT_EQ(os().IsLanguageEnglish(), primary == 9);
    EXPECT_EQ(os().IsLanguageFrench(), primary == 12);
}

TEST(OperatingSystem, SleepPreventionIsRefusedAndChangesNothing)
{
    EXPECT_FALSE(os().PreventSystemSleepTimer(true));
    EXPECT_FALSE(os().IsSystemSleepTimerPrevented());
}

TEST(OperatingSystem, LastErrorTextIsTheSystemsText)
{
    errno = ENOENT;
    EXPECT_EQ(os().GetLastErrorText(), "No such file or directory");
    errno = 0;
    EXPECT_EQ(os().GetLastErrorText(), "Success");
}

} // namespace

} // namespace operating_system_test_file
