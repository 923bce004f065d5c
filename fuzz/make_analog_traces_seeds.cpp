// Writes analog-data files as the set library writes them, as seed files of the analog-trace
// target: traces converted as a stream-set conversion stores them, and profile buffers of two
// one-row frames: analog_traces_seeds <folder>.
#include "seed_files.h"

#include "Cohort/ConvertStreamSet.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/Trace.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The export writes to a path, so the bytes take a way through a scratch folder. They are read
// into the result before the folder goes with the end of the function. A file that does not open
// gives an empty array.
QByteArray Exported(const BufferApi::I_Buffer& buffer)
{
    QTemporaryDir scratch;
    const QString file = scratch.path() + QStringLiteral("/AnalogData.im7");
    BufferApi::ExportBuffer(&buffer, file, {});
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

// Points lie on a straight line: point k is at x = k * step, y = 1 + 0.25 * k. Eight points with
// step 0.5 thus end at x = 3.5, y = 2.75.
std::shared_ptr<DataObjects::I_Trace> Trace(const QString& name, int points, double step)
{
    auto trace = std::make_shared<DataObjects::Trace>(name);
    trace->setXScaleProperties(QStringLiteral("ms"), QStringLiteral("time"));
    trace->setYScaleProperties(QStringLiteral("bar"), QStringLiteral("pressure"));
    for (int k = 0; k < points; ++k)
        trace->append(k * step, 1.0 + 0.25 * k);
    return trace;
}

// Two frames of one row: y values along x = offset + factor * column.
std::unique_ptr<BufferApi::I_Buffer> Profiles(unsigned int columns)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (int f = 0; f < 2; ++f) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(columns, 1, 1, BufferApi::DT_FLOAT);
        // The frame's number shows in the hundreds, so values of the two frames differ: column 3
        // holds 3 in frame 0 and 103 in frame 1.
        for (unsigned int x = 0; x < columns; ++x)
            frame->SetPixel(x, 0, 0, f * 100.0 + x);
        frame->SetScaleX(Mv::LinearScale(0.5, 10.0, QStringLiteral("deg"), QStringLiteral("crank angle")));
        frame->SetScaleI(Mv::LinearScale(2.0, 0.0, QStringLiteral("V"), QStringLiteral("signal")));
    }
    return buffer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: analog_traces_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    // Makes missing parent folders too, and does no harm if the folder is already there.
    QDir().mkpath(corpus);
    seeds::Write(corpus, QStringLiteral("converted-one"),
                 Exported(*SetApi::ConvertTracesToBuffer({Trace(QStringLiteral("p"), 8, 0.5)})));
    // Both traces have five points but different steps: p ends at x = 4, q at x = 8, so the two do
    // not share their x values.
    seeds::Write(corpus, QStringLiteral("converted-two"),
                 Exported(*SetApi::ConvertTracesToBuffer(
                     {Trace(QStringLiteral("p"), 5, 1.0), Trace(QStringLiteral("q"), 5, 2.0)})));
    seeds::Write(corpus, QStringLiteral("profiles"), Exported(*Profiles(6)));
    // The smallest profile: one value per frame, 0 and 100, with no second column to take a
    // distance from.
    seeds::Write(corpus, QStringLiteral("profiles-one-column"), Exported(*Profiles(1)));
    return 0;
}
