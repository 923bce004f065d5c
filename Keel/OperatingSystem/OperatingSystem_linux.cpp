// The operating-system service on Linux: no Windows version is ever found, the language
// comes from the locale variables, and there is no sleep prevention or shut-down service.
#include "Keel/OperatingSystem/OperatingSystem.h"

#include <QtGlobal>

#include <cstring>

namespace RTE::Private {

namespace {

// Windows' default sublanguage, in the bits above the primary language.
constexpr int defaultSublanguage = 1 << 10;

} // namespace

void detectWindowsVersion(OperatingSystemFacts&) {}

void detectWindows11(OperatingSystemFacts&) {}

int userInterfaceLanguageId()
{
    // The order in which the C library picks the language of its messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return languageIdFromLocaleName(value);
    }
    return languageIdFromLocaleName(QStringLiteral("C"));
}

int languageIdFromLocaleName(const QString& name)
{
    qsizetype end = 0;
    while (end < name.size() && name[end].isLetter())
        ++end;
    const QString language = name.left(end).toLower();
    int primary = 0;
    if (language == QLatin1String("de"))
        primary = LanguageGerman;
    else if (language == QLatin1String("en") || language == QLatin1String("c") || language == QLatin1String("posix"))
        primary = LanguageEnglish;
    else if (language == QLatin1String("fr"))
        primary = LanguageFrench;
    return primary ? primary | defaultSublanguage : 0;
}

bool setSleepPrevention(bool)
{
    return false;
}

bool endSession(bool)
{
    return false;
}

std::string lastErrorText(int error)
{
    char buffer[1024];
    return strerror_r(error, buffer, sizeof(buffer));
}

} // namespace RTE::Private
