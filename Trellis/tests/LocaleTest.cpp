#include "Trellis/Locale.h"
#include "Trellis/Locations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Puts a numeric locale with a decimal comma into effect for the runtime library:
// an installed German locale, or one compiled on the spot with only that category.
bool useCommaLocale(std::unique_ptr<QTemporaryDir>& compiled)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    }
    compiled = std::make_unique<QTemporaryDir>();
    if (!compiled->isValid())
        return false;
    QFile source(compiled->filePath("comma"));
    if (!source.open(QIODevice::WriteOnly))
        return false;
    source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    source.close();
    QProcess localedef;
    localedef.start("localedef", {"-c", "--no-archive", "-i", source.fileName(), "-f", "UTF-8",
                                  compiled->filePath("xx_XX.UTF-8")});
    if (!localedef.waitForFinished(60000))
        return false;
    setenv("LOCPATH", compiled->path().toLocal8Bit().constData(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST(Locale, FixedWhenLibraryIsLoaded)
{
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
    std::unique_ptr<QTemporaryDir> compiled;
    if (!useCommaLocale(compiled))
        GTEST_SKIP() << "no numeric locale with a decimal comma can be set up here";
    ASSERT_EQ(printed(1.5), "1,5");

    Mv::initLocale();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(printed(1.5), "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_EQ(std::stod("1e-05"), 1e-05);
}

TEST(AppDataPath, FollowsAppDataVariable)
{
    const QByteArray saved = qgetenv("APPDATA");
    const bool wasSet = qEnvironmentVariableIsSet("APPDATA");

    qunsetenv("APPDATA");
    EXPECT_EQ(QString(Mv::Locations::appDataPath()), "Morvane GmbH");
    EXPECT_TRUE(Mv::Locations::appDataPath().isRelative());

    qputenv("APPDATA", "C:\\Users\\ann\\AppData\\Roaming\\");
    const Mv::Path path = Mv::Locations::appDataPath();
    EXPECT_EQ(QString(path), "C:/Users/ann/AppData/Roaming/Morvane GmbH");
    EXPECT_EQ(path.toNativeSeparators(), "C:\\Users\\ann\\AppData\\Roaming\\Morvane GmbH");

    qputenv("APPDATA", "/");
    EXPECT_EQ(QString(Mv::Locations::appDataPath()), "/Morvane GmbH");

    if (wasSet)
        qputenv("APPDATA", saved);
    else
        qunsetenv("APPDATA");
}

} // namespace
