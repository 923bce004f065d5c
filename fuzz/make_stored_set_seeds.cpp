// Writes scatter-plot, XY-plot and 3-D object sets of the set library's test fixtures as seed
// files of the stored-set targets: stored_set_seeds <scatter folder> <xy folder> <object folder>.
#include "PlotSetFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>
#include <map>

using namespace PlotSetFixtures;
using seeds::Write;

namespace {

// Coordinate d of point n is n + 0.5 * d, and its flag is false for the second dimension only.
// Point 2 in three dimensions is 2 (true), 2.5 (false), 3 (true). A count of 0 gives an empty
// plot.
ScatterPoints scatterPoints(unsigned int count, unsigned int dimension)
{
    ScatterPoints points;
    for (unsigned int n = 0; n < count; ++n) {
        ScatterPoint point;
        for (unsigned int d = 0; d < dimension; ++d)
            point.push_back({n + 0.5 * d, d != 1});
        points.push_back(point);
    }
    return points;
}

// Makes one block per record, each with its own number as the Note, so a mix-up of records can be
// seen in the data.
QByteArray attributes(unsigned int records)
{
    std::vector<std::vector<SideStreamFixtures::AttrItem>> blocks;
    for (unsigned int r = 0; r < records; ++r)
        blocks.push_back({{SideStreamFixtures::AttrText, "Note", SideStreamFixtures::AttrTextData(QByteArray::number(r))}});
    return SideStreamFixtures::AttrFile(blocks);
}

// Makes one entry per record. Each covers a range of a single index, so entry 2 reaches from 2 to
// 2. Fields not set here keep their defaults.
QByteArray scales(unsigned int entries)
{
    std::vector<SideStreamFixtures::ScalesEntry> list;
    for (unsigned int e = 0; e < entries; ++e) {
        SideStreamFixtures::ScalesEntry entry;
        entry.range = true;
        entry.first = entry.last = e;
        entry.x.unit = "mm";
        entry.i.description = "title";
        list.push_back(entry);
    }
    return SideStreamFixtures::ScalesFile(list);
}

// The map is changed in place between the seeds, so a later seed keeps the side files of the first
// unless it passes a map of its own.
void writeScatter(const QString& folder)
{
    const std::vector<QString>& names = ScatterFuzzNames();
    // Three plots of four points in two dimensions. The side files have three records each to
    // match, and there is one scales file per dimension.
    std::map<QString, QByteArray> files = {
        {"data.scatterplot", ScatterDataFile(1, {scatterPoints(4, 2), scatterPoints(4, 2), scatterPoints(4, 2)})},
        {"attributes.attr", attributes(3)},
        {"scales0.scales", scales(3)},
        {"scales1.scales", scales(3)}};
    Write(folder, "constant-size-three-plots", FuzzInput(files, names));
    // Plots of 1, 0 and 5 points, the last with fewer dimensions. There are still three, so the
    // side files keep fitting.
    files["data.scatterplot"] = ScatterDataFile(2, {scatterPoints(1, 3), scatterPoints(0, 3), scatterPoints(5, 2)});
    Write(folder, "own-sizes", FuzzInput(files, names));
    // Takes 30 bytes off the end of the data while the side files stay whole.
    files["data.scatterplot"].chop(30);
    Write(folder, "cut", FuzzInput(files, names));
    // Passes the data file alone, without plots and without side files.
    Write(folder, "empty", FuzzInput({{"data.scatterplot", ScatterDataFile(2, {})}}, names));
}

// Plot i gets i + 1 points with x = p and y = 2n, flagged true where p is even. xyList(2, 2) gives
// one plot with (0, 4) and one with (0, 4) and (1, 4), the last point flagged false.
XYList xyList(unsigned int n, unsigned int size)
{
    XYList list;
    for (unsigned int i = 0; i < size; ++i) {
        XYPlotRecord plot;
        for (unsigned int p = 0; p <= i; ++p)
            plot.points.push_back({1.0 * p, 2.0 * n, p % 2 == 0, 0.5});
        plot.title = "plot " + QByteArray::number(i);
        list.push_back(plot);
    }
    return list;
}

void writeXY(const QString& folder)
{
    const std::vector<QString>& names = XYFuzzNames();
    SideStreamFixtures::UnitsRecord units;
    units.index = 0;
    units.preferredId = "m";
    units.base = {"m", "metre"};
    // Five plots in three lists. The side files have three records, one per list and not one per
    // plot.
    std::map<QString, QByteArray> files = {{"data.xyplot", XYDataFile(2, {xyList(0, 2), xyList(1, 1), xyList(2, 2)})},
                                           {"attributes.attr", attributes(3)},
                                           {"attributes0.attr", attributes(3)},
                                           {"attributes1.attr", attributes(3)},
                                           {"scales0.scales", scales(3)},
                                           {"units0.units", SideStreamFixtures::UnitsFile({units})}};
    Write(folder, "lists-of-two-one-two", FuzzInput(files, names));
    // Both lists now have two plots. The side files are left as they were, with three records for
    // two lists.
    files["data.xyplot"] = XYDataFile(1, {xyList(0, 2), xyList(1, 2)});
    Write(folder, "version-1", FuzzInput(files, names));
    // Shortens the data of the seed just written, not that of the first one.
    files["data.xyplot"].chop(20);
    Write(folder, "cut", FuzzInput(files, names));
}

void writeObjects(const QString& folder)
{
    const std::vector<QString>& names = ObjectFuzzNames();
    // Kept in a variable because its size is the offset of the second record in the data file.
    const QByteArray first = TriangleRecord(1.0f, "a");
    // The identity with the offsets 1, 2, 3, followed by a quarter turn about the z axis without
    // an offset.
    const QByteArray transformations =
        TransformationRecord({1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, 2, 3, 1) + TransformationRecord({0, -1, 0, 1, 0, 0, 0, 0, 1}, 0, 0, 0, 2);
    // Each config entry gives the number of a data file and an offset in it. The first two entries
    // point at the two records of data-0, and the third points back at the first record, so three
    // objects share two records.
    std::map<QString, QByteArray> files = {
        {"config.object3d", ObjectConfigFile({{0, 0}, {0, std::uint64_t(first.size())}, {0, 0}})},
        {"data-0.object3d", first + TriangleRecord(2.0f, "b")},
        {"transformation.object3d", transformations},
        {"attributes.attr", attributes(3)}};
    Write(folder, "two-records-one-reference", FuzzInput(files, names));
    // Two objects, each at the start of a data file of its own. data-0 has to shrink to one
    // record, and data-1 is new.
    files["config.object3d"] = ObjectConfigFile({{0, 0}, {1, 0}});
    files["data-0.object3d"] = first;
    files["data-1.object3d"] = TriangleRecord(3.0f, "c");
    Write(folder, "two-data-files", FuzzInput(files, names));
    // Only the second data file is cut; the first one stays readable.
    files["data-1.object3d"].chop(10);
    Write(folder, "cut", FuzzInput(files, names));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: stored_set_seeds <scatter folder> <xy folder> <object folder>\n");
        return 2;
    }
    // The order of the arguments decides which target gets which seeds.
    writeScatter(QString::fromLocal8Bit(argv[1]));
    writeXY(QString::fromLocal8Bit(argv[2]));
    writeObjects(QString::fromLocal8Bit(argv[3]));
    return 0;
}
