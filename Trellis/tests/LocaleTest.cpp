/*
 * Checks that numbers use a decimal point and no digit grouping, both in the C runtime and in Qt's
 * default QLocale, and that the application data path follows an environment variable. The locale
 * tests switch one of these settings to a decimal comma and then expect initLocale to bring the
 * point back. Locale and environment belong to the whole process, so a test that changes them has
 * to restore them before the next one runs.
 */
#include "Trellis/Locale.h"
#include "Trellis/Locations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace locale_test_file {

namespace {

// snprintf takes its decimal character from the current LC_NUMERIC, so the text for 1.5 shows
// which locale is active.
std::string printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A numeric locale with a decimal comma for the runtime library: an installed
// German locale, or one compiled on the spot with only that category (then
// LOCPATH points at it until the object goes).
class CommaLocale
{
public:
    // On success LC_NUMERIC stays switched to the comma locale; the destructor only clears
    // LOCPATH, so the test itself calls initLocale.
    CommaLocale()
    {
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, candidate)) {
                m_name = candidate;
                return;
            }
        }
        if (!m_folder.isValid())
            return;
        QFile source(m_folder.filePath("comma"));
        if (!source.open(QIODevice::WriteOnly))
            return;
        source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        source.close();
        QProcess localedef;
        localedef.start("localedef", {"-c", "--no-archive", "-i", source.fileName(), "-f", "UTF-8",
                                      m_folder.filePath("xx_XX.UTF-8")});
        // Also false when localedef can't be started, which leaves the name empty and lets the
        // tests skip.
        if (!localedef.waitForFinished(60000))
            return;
        // Must come before setlocale, which searches this folder for the locale just compiled.
        qputenv("LOCPATH", m_folder.path().toLocal8Bit());
        if (std::setlocale(LC_NUMERIC, "xx_XX.UTF-8"))
            m_name = "xx_XX.UTF-8";
    }

    ~CommaLocale() { qunsetenv("LOCPATH"); }

    // Empty when no such locale can be set up here.
    QByteArray name() const { return m_name; }

private:
    QTemporaryDir m_folder;
    QByteArray m_name;
};

TEST(Locale, FixedWhenLibraryIsLoaded)
{
    // A null locale name only queries the setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::C);
    EXPECT_TRUE(locale.numberOptions().testFlag(QLocale::OmitGroupSeparator));
    EXPECT_EQ(locale.toString(1234.5), "1234.5");
    EXPECT_EQ(locale.toString(1234567), "1234567");
}

TEST(Locale, InitAgainRestoresQtDefaultLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Proves that the German default is really active, so the checks after initLocale can't pass
    // by accident.
    ASSERT_EQ(QLocale().toString(1234.5), "1.234,5");
    Mv::initLocale();
    const QLocale locale;
    EXPECT_EQ(locale.toString(1234.5), "1234.5");
    EXPECT_EQ(locale.toString(1234567), "1234567");
    bool ok = false;
    EXPECT_EQ(locale.toDouble("1234.5", &ok), 1234.5);
    EXPECT_TRUE(ok);
}

TEST(Locale, InitAgainRestoresRuntimeNumericLocale)
{
    const CommaLocale comma;
    if (comma.name().isEmpty())
        GTEST_SKIP() << "no numeric locale with a decimal comma can be set up here";
    ASSERT_EQ(printed(1.5), "1,5");

    Mv::initLocale();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(printed(1.5), "1.5");
    // With a decimal comma, strtod would stop at the point and return 2.
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_EQ(std::stod("1e-05"), 1e-05);
}

TEST(Locale, StaysFixedWhenApplicationObjectIsMade)
{
    const CommaLocale comma;
    if (comma.name().isEmpty())
        GTEST_SKIP() << "no numeric locale with a decimal comma can be set up here";
    Mv::initLocale();
    const QByteArray savedAll = qgetenv("LC_ALL");
    const QByteArray savedNumeric = qgetenv("LC_NUMERIC");
    // LC_ALL overrides LC_NUMERIC, so it has to go for the comma locale to count.
    qunsetenv("LC_ALL");
    qputenv("LC_NUMERIC", comma.name());
    {
        int argc = 1;
        char name[] = "TrellisTests";
        char* argv[] = {name, nullptr};
        // On Unix the constructor adopts the locale named by the environment, here the comma one;
        // the point must survive that.
        const QCoreApplication app(argc, argv);
        EXPECT_EQ(printed(1.5), "1.5");
        EXPECT_EQ(QLocale().toString(1234.5), "1234.5");
    }
    qputenv("LC_ALL", savedAll);
    qputenv("LC_NUMERIC", savedNumeric);
    Mv::initLocale();
}

TEST(AppDataPath, FollowsAppDataVariable)
{
    const QByteArray saved = qgetenv("APPDATA");
    // qgetenv returns an empty array for an unset variable as well as an empty one, so a flag
    // records the difference for the restore.
    const bool wasSet = qEnvironmentVariableIsSet("APPDATA");

    qunsetenv("APPDATA");
    EXPECT_EQ(QString(Mv::Locations::appDataPath()), "Morvane GmbH");
    EXPECT_TRUE(Mv::Locations::appDataPath().isRelative());

    qputenv("APPDATA", "C:\\Users\\ann\\AppData\\Roaming\\");
    const Mv::Path path = Mv::Locations::appDataPath();
    EXPECT_EQ(QString(path), "C:/Users/ann/AppData/Roaming/Morvane GmbH");
    EXPECT_EQ(path.toNativeSeparators(), "C:\\Users\\ann\\AppData\\Roaming\\Morvane GmbH");

    // The root already ends in a slash, so joining may not add a second one.
    qputenv("APPDATA", "/");
    EXPECT_EQ(QString(Mv::Locations::appDataPath()), "/Morvane GmbH");

    if (wasSet)
        qputenv("APPDATA", saved);
    else
        qunsetenv("APPDATA");
}

} // namespace

} // namespace locale_test_file
