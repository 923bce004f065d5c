// Writes plot buffers of both forms as IM7 seed files: plot_seeds <folder>.
#include "Tessera/DataLineTypeTags.h"
#include "Tessera/DataLinesWithReference.h"
#include "Tessera/DataLinesWithReferenceToBuffer.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using DataObjects::DataLine;
using DataObjects::DataLinesWithReference;
using DataObjects::ReferenceData;

namespace {

// Appends five points with the values start to start + 4; the third gets false as its flag. With
// start 1 and errors the values are 1, 2, 3, 4, 5 and the errors 0, 0.1, 0.2, 0.3, 0.4. withErrors
// goes to the constructor and also picks the AppendUnscaled overload, so that the two agree.
DataLine Line(const Mv::LinearScale& scale, const QList<QString>& tags, bool withErrors, double start)
{
    DataLine line(scale, tags, 0, withErrors);
    for (int i = 0; i < 5; ++i) {
        if (withErrors)
            line.AppendUnscaled(start + i, 0.1 * i, i != 2);
        else
            line.AppendUnscaled(start + i, i != 2);
    }
    return line;
}

// The buffer made from the plot is owned here and is released after the export. The result of the
// export is not looked at.
void Write(const DataLinesWithReference& plot, const QString& path)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer = DataObjects::CreateBufferFromDataLinesWithReference(plot);
    BufferApi::ExportBuffer(buffer.get(), path, {});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plot_seeds <folder>\n");
        return 2;
    }
    // The slash is added here because the file names are appended directly.
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
    const Mv::LinearScale micrometres(0.5, 1.0, QStringLiteral("µm"), QStringLiteral("Höhe"));
    const Mv::LinearScale seconds(2.0, 0.0, QStringLiteral("s"), QStringLiteral("Time"));

    ReferenceData reference(seconds, 0);
    // Five reference values, one for each point that Line appends, with uneven steps of 1, 1, 2
    // and 4.
    reference.SetUnscaledValues(std::vector<double>{0, 1, 2, 4, 8});
    DataLinesWithReference withReference(DataObjects::DataLineTypeTags::FlexuraXYPlot, reference);
    // One line with tags and errors beside one with neither, whose values run from -3 to 1.
    withReference.AppendDataLine(Line(micrometres, {"Source=cam1", "Type=Strain"}, true, 1));
    withReference.AppendDataLine(Line(Mv::LinearScale(1, 0, QStringLiteral("N")), {}, false, -3));
    Write(withReference, folder + QStringLiteral("reference.im7"));

    DataLinesWithReference plain(DataObjects::DataLineTypeTags::FlexuraXYPlot, reference);
    plain.AppendDataLine(Line(seconds, {"a"}, false, 0));
    Write(plain, folder + QStringLiteral("reference_plain.im7"));

    // The 5 matches the five points of each line from Line, just as the 1 further down matches
    // lines of a single point.
    DataLinesWithReference pairs(DataObjects::DataLineTypeTags::NoRixXYPlot, ReferenceData(QString(), QString(), 5));
    pairs.AppendDataLine(Line(micrometres, {}, true, 10));
    pairs.AppendDataLine(Line(seconds, {}, false, 0));
    pairs.AppendDataLine(Line(Mv::LinearScale(), {}, false, 20));
    pairs.AppendDataLine(Line(Mv::LinearScale(), {}, false, 0));
    Write(pairs, folder + QStringLiteral("pairs.im7"));

    // Many frames of one point each.
    DataLinesWithReference many(DataObjects::DataLineTypeTags::NoRixXYPlot, ReferenceData(QString(), QString(), 1));
    // Each line gets one point whose value is its own index, 0 to 199.
    for (int i = 0; i < 200; ++i) {
        DataLine line(Mv::LinearScale(), {}, 0, false);
        line.AppendUnscaled(i, true);
        many.AppendDataLine(line);
    }
    Write(many, folder + QStringLiteral("many-frames.im7"));

    // An uncertainty component whose name is 30,014 characters long.
    const std::unique_ptr<BufferApi::I_Buffer> longName(BufferApi::CreateBuffer());
    // This buffer is not converted from a plot, so the attribute is set by hand.
    BufferApi::C_BufferAttributes(longName.get()).SetString("ViewPlotMode", QStringLiteral("1"));
    BufferApi::I_FrameImage& frame = *longName->CreateImageFrame(2, 2, 1, BufferApi::DT_FLOAT);
    // The length is 3 for the prefix, 30,000 for the repeated letter and 11 for the ending.
    const std::string name = "TS:" + std::string(30000, 'U') + "Uncertainty";
    frame.AddComponent(name, BufferApi::DT_FLOAT);
    // The component must have been added under the same name before this lookup. One value of the
    // 2 x 2 plane is set.
    frame.GetComponentByName(name)->GetPlane(0)->SetValue(1, 0, 0.5f);
    BufferApi::ExportBuffer(longName.get(), folder + QStringLiteral("long-uncertainty-name.im7"), {});
    return 0;
}
