// Writes hypersampling recordings as seed files of the hypersampling-set target: a stream set
// from the set library's test builder with traces, the time stamps of the samplers' fixtures in
// the current form or the older ones of the camera-file fixtures, and the current or the older
// parameter file: hypersampling_set_seeds <folder>.
#include "CameraFileFixtures.h"
#include "HypersamplingParameterFixtures.h"
#include "SamplerFixtures.h"
#include "StreamSetFolderBuilder.h"
#include "folder_input.h"
#include "seed_files.h"

#include "Cohort/HypersamplingSet.h"

#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/SettingsDocument.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

// A recording of 36 images of 2 x 2 words on every CDM of the fixtures' cycle, with one trace.
void Recording(const QString& path)
{
    StreamSetFolders::Builder set(path);
    set.addFrameStream(2, 2, 36);
    std::vector<std::pair<double, double>> points;
    // One point per microsecond, rising by 0.5: the last of the 40 is 19.5 at 39 microseconds.
    for (int k = 0; k < 40; ++k)
        points.emplace_back(k * 1e-6, 0.5 * k);
    set.addTraces({{0, "Pressure", {"1", "0", "s", "time"}, {"1", "0", "bar", "p"}}}, {points});
    set.save();
    // The .set file lies beside the recording's folder, not inside it: a path ending in /Run gives
    // Run.set. A caller that packs the recording must therefore take the parent folder.
    ImsFixtures::WriteFile(path + QStringLiteral(".set"), "SetType = 4352;\nSetIdentifier = \"HyperSamplingSet\";\n");
}

// Describes one cycle with the samplers' fixtures and lets the resulting time stamps store
// themselves under the recording's path. The recording must already exist there, as Seed arranges.
void CurrentTimestamps(const QString& path)
{
    SamplerFixtures::Cycle cycle;
    cycle.pprSteps = {{-180.0, 170.0}};
    cycle.exposures = SamplerFixtures::OnEveryCdm();
    cycle.minimalPprDistance = 25.0;
    SamplerFixtures::Timestamps(cycle).store(path);
}

// Starts from the parameter tree the set library itself creates and changes just two values, so
// the stored file has the library's own structure and names. The paths used here have to match
// those in that tree.
void Parameters2(const QString& path, long long method, double resolution)
{
    const std::shared_ptr<RTE::Parameter::C_Tree> tree = SetApi::Private::createHypersamplingParameterTree();
    tree->GetEnumeration(QStringLiteral("Hypersampling.ComputationMethod"))->SetCurrentEntry_Detail(method);
    tree->GetDouble(QStringLiteral("Hypersampling.ViewingResolution"))->SetValue(resolution);
    Storage::SettingsDocument document(path + QStringLiteral("/Parameters2.xml"), Storage::LoadAndSave);
    Storage::SerializeTo(document, tree);
}

// Packs a folder tree made in two steps: Recording lays down the common stream set, then fill adds
// time stamps and parameters to the same Run folder. The order matters, as fill relies on the
// folder being there. Both get the path of Run, while the packed tree is its parent and so
// includes Run.set.
void Seed(const QString& corpus, const QString& name, const std::function<void(const QString&)>& fill)
{
    seeds::Write(corpus, name, FolderInput::PackWritten([&](const QString& tree) {
                     Recording(tree + QStringLiteral("/Run"));
                     fill(tree + QStringLiteral("/Run"));
                 }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hypersampling_set_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    // Creates the folder along with any missing parents, and does no harm if it already exists.
    QDir().mkpath(corpus);
    Seed(corpus, QStringLiteral("nearest-30-degrees"), [](const QString& path) {
        CurrentTimestamps(path);
        Parameters2(path, 3, 30.0);
    });
    Seed(corpus, QStringLiteral("raw"), [](const QString& path) {
        CurrentTimestamps(path);
        Parameters2(path, 0, 1.0);
    });
    // The parameters go into Parameters.xml as plain fixture text, and no Parameters2.xml is
    // written, so this seed holds only the older file.
    Seed(corpus, QStringLiteral("older-parameter-file"), [](const QString& path) {
        CurrentTimestamps(path);
        ImsFixtures::WriteFile(path + QStringLiteral("/Parameters.xml"), HypersamplingParameterFixtures::Typical());
    });
    Seed(corpus, QStringLiteral("legacy-timestamps"), [](const QString& path) {
        CameraFixtures::TimeStampsShape shape;
        // One exposure per image, each halfway between two CDM stamps: 500000 lies between 0 and
        // 1000000.
        for (std::int64_t k = 0; k < 36; ++k)
            shape.exposures.push_back(1000000 * k + 500000);
        // The 40 CDM stamps run to 39000000, past the last exposure at 35500000, so every exposure
        // has a CDM stamp on both sides.
        for (std::int64_t k = 0; k < 40; ++k)
            shape.cdms.push_back(1000000 * k);
        ImsFixtures::WriteFile(path + QStringLiteral("/HyperSamplingTimeStamps.bin"), CameraFixtures::TimeStampsFile(shape));
        Parameters2(path, 3, 10.0);
    });
    Seed(corpus, QStringLiteral("old-timestamps"), [](const QString& path) {
        std::vector<std::uint32_t> exposures;
        std::vector<std::uint32_t> cdms;
        // The same arrangement in small numbers: exposures at 2, 7, up to 177 between CDM stamps
        // at 0, 5, up to 195.
        for (std::uint32_t k = 0; k < 36; ++k)
            exposures.push_back(5 * k + 2);
        for (std::uint32_t k = 0; k < 40; ++k)
            cdms.push_back(5 * k);
        // This form has its own file name, HyperSamplingData.bin, besides its own layout.
        ImsFixtures::WriteFile(path + QStringLiteral("/HyperSamplingData.bin"),
                               CameraFixtures::OldTimeStampsFile(0.5, 0, exposures, cdms));
        Parameters2(path, 3, 10.0);
    });
    // Only the parameters are added, so the recording has images and traces but no time stamp
    // file.
    Seed(corpus, QStringLiteral("no-timestamps"), [](const QString& path) { Parameters2(path, 0, 1.0); });
    return 0;
}
