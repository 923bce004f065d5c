// Writes per-set settings files as the set library writes them, as seed files of the per-set
// settings target (a byte for the kind, the context after its length byte, then the file):
// set_settings_seeds <folder>.
#include "seed_files.h"

#include "Cohort/AdditionalSettings.h"

#include "Keel/SettingsDocument.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace {

using SetApi::AdditionalSettings;
using SetApi::E_SettingsType;

// Lets the callback write a settings file into a scratch folder, then reads it back and puts the
// kind, the context length and the context before it. The context "a.b-c_d" gives a length byte of
// 7. If the expected file is not there, no seed is written. The scratch folder goes away on
// return.
void Seed(const QString& corpus, const QString& name, E_SettingsType type, const QString& context,
          const std::function<void(const QString&)>& write)
{
    QTemporaryDir scratch;
    write(scratch.path());
    QString file = scratch.path() + QStringLiteral("/Settings_");
    // The type is used as an index, so the names must stand in the order of the enum values 0 to
    // 4. They must also match the names the writer gives its files, or the file is not found.
    file += QStringList{"Acquisition", "ProcessingHistory", "ProcessingTime", "Application", "SetInfo"}[int(type)];
    // Without a context the name has no second underscore: Settings_SetInfo.xml, but
    // Settings_ProcessingHistory_a.b-c_d.xml.
    if (!context.isEmpty())
        file += QLatin1Char('_') + context;
    QFile written(file + QStringLiteral(".xml"));
    if (!written.open(QIODevice::ReadOnly))
        return;
    // Latin-1 gives one byte per character. The length has to fit into one byte, so a context may
    // have at most 255 characters; the longest one here has 38.
    const QByteArray contextBytes = context.toLatin1();
    seeds::Write(corpus, name, QByteArray(1, char(type)) + char(contextBytes.size()) + contextBytes + written.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: set_settings_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    Seed(corpus, QStringLiteral("set-info"), E_SettingsType::SetInfo, {}, [](const QString& folder) {
        AdditionalSettings::writeSetInfo(folder, {12, true, false});
    });
    Seed(corpus, QStringLiteral("processing-times"), E_SettingsType::ProcessingTime, {}, [](const QString& folder) {
        // Two workers, the second one with a null id.
        AdditionalSettings::writeProcessingTime(
            folder, 12.5, 3600.25,
            {{QStringLiteral("Worker A"), QUuid(0x01234567, 0x89ab, 0xcdef, 1, 2, 3, 4, 5, 6, 7, 8), 2.5, 10, 2},
             {QStringLiteral("B"), QUuid(), 0.125, 1, 1}});
    });
    // The same kind of file with an empty worker list.
    Seed(corpus, QStringLiteral("processing-time-only"), E_SettingsType::ProcessingTime, {},
         [](const QString& folder) { AdditionalSettings::writeProcessingTime(folder, 0.5, 0.0, {}); });
    // The context is given twice, to Seed and to the writer. Both must be equal, because Seed
    // rebuilds the file name from its own copy.
    Seed(corpus, QStringLiteral("acquisition-with-context"), E_SettingsType::Acquisition,
         QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"), [](const QString& folder) {
             Storage::SettingsDocument settings;
             settings.CreateNode(QStringLiteral("Camera"))->Set(QStringLiteral("Exposure"), 0.001);
             // The value holds characters that XML has to escape.
             settings.Set(QStringLiteral("Operator"), QStringLiteral("Name with <xml> & \"quotes\""));
             AdditionalSettings::write(folder, E_SettingsType::Acquisition, settings,
                                       QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"), false);
         });
    // This context contains an underscore, the character that also separates type and context in
    // the file name.
    Seed(corpus, QStringLiteral("history"), E_SettingsType::ProcessingHistory, QStringLiteral("a.b-c_d"),
         [](const QString& folder) {
             Storage::SettingsDocument settings;
             settings.CreateNode(QStringLiteral("Step1"))->Set(QStringLiteral("Operation"), QStringLiteral("Filter"));
             AdditionalSettings::write(folder, E_SettingsType::ProcessingHistory, settings, QStringLiteral("a.b-c_d"),
                                       false);
         });
    return 0;
}
