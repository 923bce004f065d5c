// Writes profile buffers as IM7 seed files for the plot-list reader: plot_list_seeds <folder>.
// The profiles of one list have one length: IM7 files hold frames of one size.
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ProfileDataList.h"

#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/I_Buffer.h"
#include "Trellis/LinearScale.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caller keeps the buffer. A path that cannot be opened is passed over without a message, and
// main still returns 0, so a missing folder shows up only as missing seeds.
void Write(const std::string& path, const BufferApi::I_Buffer& buffer, int packType)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    BufferApi::WriteBufferIM7(&buffer, file, packType, false);
    std::fclose(file);
}

// The profiles made here share both scales and the Probe attribute, so they differ only in values
// and title. The title is read as UTF-8.
DataObjects::ProfileData Profile(std::vector<double> values, const char* title)
{
    DataObjects::ProfileData profile(Mv::LinearScale(0.5, 10.0, QStringLiteral("mm"), QStringLiteral("Position")),
                                     std::move(values),
                                     Mv::LinearScale(2.0, -1.0, QStringLiteral("K"), QStringLiteral("Temperature")));
    profile.SetTitle(QString::fromUtf8(title));
    profile.getAttributes().setAttributeValue("Probe", 3);
    return profile;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plot_list_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    // Five values, none, and five again. The last profile has an empty title and holds 1e300,
    // which lies beyond the range of a float, and a negative zero.
    DataObjects::ProfileDataList list{Profile({1.0, 2.0, 3.0, 4.0, 5.0}, "first"), Profile({}, "empty"),
                                      Profile({-7.0, 0.25, 9.0, 1e300, -0.0}, "")};
    list.SetPreferredDisplaymode(DataObjects::ProfileDataList::PreferredDisplayMode(2));
    list.getAttributes().setAttributeValue("ViewPlotMode", QStringLiteral("0"));
    // One buffer serves both files, so they differ only in the pack type, 0 or 2.
    const std::unique_ptr<BufferApi::I_Buffer> profiles = DataObjects::CreateBufferFromProfileData(list);
    Write(folder + "/profiles.im7", *profiles, 0);
    Write(folder + "/profiles-packed.im7", *profiles, 2);

    const DataObjects::ProfileDataList single{Profile({42.0}, "single")};
    // The temporary buffer lives until the end of the whole statement, so the reference stays
    // valid while Write uses it.
    Write(folder + "/single.im7", *DataObjects::CreateBufferFromProfileData(single), 0);

    DataObjects::ProfileDataList many;
    many.getAttributes().setAttributeValue("ViewPlotMode", QStringLiteral("0"));
    // One value per profile, 0 to 149, keeps all lengths equal.
    for (int i = 0; i < 150; ++i)
        many.append(DataObjects::ProfileData(Mv::LinearScale(), std::vector<double>{double(i)}, Mv::LinearScale()));
    Write(folder + "/profiles-many.im7", *DataObjects::CreateBufferFromProfileData(many), 0);
    return 0;
}
