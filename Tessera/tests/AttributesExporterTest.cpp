/*
 * Exercises the text export of attributes by writing bundles to a file in a scratch folder and
 * comparing the lines read back. A bundle is filled with global, per-frame, device or custom tag
 * data, the fixture exports it with its dictionary, and the helpers split the result into rows
 * below one header. The expected rows pin their order, the labels and levels shown, and how line
 * breaks are flattened. The last test checks that a failed export leaves an earlier file
 * untouched.
 */
#include "DictionaryTestSupport.h"

#include "Keel/tests/QStringPrinter.h"

#include "Tessera/AttributesExporter.h"
#include "Tessera/DataObjectAttributeSink.h"

#include "Keel/DeviceDataCollection.h"
#include "Keel/Exception.h"

#include <QFile>

namespace attributes_exporter_test_file {

using DataObjects::AttributesContainer;
using DataObjects::AttributesExporter;
using DataObjects::GlobalAndFrameAttributes;

namespace {

// The fallback text has no closing line break, so an unreadable file also fails the check in
// linesOf instead of passing for an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList linesOf(const QString& path)
{
    QString text = QString::fromUtf8(contentOf(path));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    // Dropping the final line break first keeps split from adding an empty last entry: "a\nb\n"
    // becomes two lines, not three.
    text.chop(1);
    return text.split(QLatin1Char('\n'));
}

class Export : public DictionaryTest
{
protected:
    // The file is read as soon as exportTo returns, so all rows must have reached it by then.
    QStringList exported(const GlobalAndFrameAttributes& bundle)
    {
        const QString target = scratch.filePath(QStringLiteral("attributes.txt"));
        AttributesExporter(dictionary()).exportTo(bundle, target);
        return linesOf(target);
    }
};

TEST_F(Export, EmptyBundleGivesTheHeaderAlone)
{
    EXPECT_EQ(exported(GlobalAndFrameAttributes()), QStringList{QStringLiteral("Type;Name;Label;Value;Level;Description")});
}

TEST_F(Export, GlobalRowsWithAndWithoutEntries)
{
    GlobalAndFrameAttributes bundle;
    // Insertion order does not matter: the rows come sorted by name with capitals ahead of lower
    // case, which puts X before gain_note.
    bundle.global.setAttributeValue<int>("X", 5);
    bundle.global.setAttributeValue<QString>("Gain", QStringLiteral("3"));
    // In the expected row the line break turns into a space, which keeps the row on one line,
    // while the semicolon passes through unchanged.
    bundle.global.setAttributeValue<QString>("gain_note", QStringLiteral("two\nlines;semi"));
    bundle.global.setAttributeValue<double>("Exposure", 2.5);
    // Secret yields no row at the level first in force; it appears only in the second export
    // below.
    bundle.global.setAttributeValue<QString>("Secret", QStringLiteral("s"));
    EXPECT_EQ(exported(bundle), (QStringList{
                                    QStringLiteral("Type;Name;Label;Value;Level;Description"),
                                    // Exposure is described for frames only.
                                    QStringLiteral("Global;Exposure;Exposure;2.5;Misc;\"\""),
                                    QStringLiteral("Global;Gain;Global gain;3;Acquisition;\"\""),
                                    QStringLiteral("Global;X;X;5;Misc;\"\""),
                                    QStringLiteral("Global;gain_note;gain_note;two lines;semi;Misc;\"\""),
                                }));

    // The level is set through a static call, outside the bundle and the exporter, so the same
    // unchanged bundle now also yields the row for Secret.
    Service::SetVisibilityLevel(Service::DeveloperLevel);
    EXPECT_TRUE(exported(bundle).contains(QStringLiteral("Global;Secret;Internal;s;;\"\"")));
}

TEST_F(Export, FrameRowsFollowFrameZerosNames)
{
    GlobalAndFrameAttributes bundle;
    // Frame 0 alone decides which names get rows, and each name then gets one row per frame.
    // Exposure is missing from frame 1, so that row keeps its unit behind an empty value (" ms"),
    // and Lens is empty for frames 1 and 2.
    bundle.frames.resize(3);
    bundle.frames[0].setAttributeValue<int>("Exposure", 10);
    bundle.frames[2].setAttributeValue<int>("Exposure", 12);
    bundle.frames[0].setAttributeValue<QString>("Lens", QStringLiteral("50mm"));
    // Frame 0 lacks this name, so it must produce no row at all.
    bundle.frames[1].setAttributeValue<QString>("OnlyInFrameOne", QStringLiteral("x"));
    // The whole description is compared, including the double space and the trailing space inside
    // the quotes.
    const QString description = QStringLiteral("\"First line  Second line \"");
    EXPECT_EQ(exported(bundle), (QStringList{
                                    QStringLiteral("Type;Name;Label;Value;Level;Description"),
                                    QStringLiteral("Frame;Exposure (#0);Exposure time;10 ms;Acquisition/Camera;") + description,
                                    QStringLiteral("Frame;Exposure (#1);Exposure time; ms;Acquisition/Camera;") + description,
                                    QStringLiteral("Frame;Exposure (#2);Exposure time;12 ms;Acquisition/Camera;") + description,
                                    QStringLiteral("Frame;Lens (#0);Lens;50mm;Misc;\"\""),
                                    QStringLiteral("Frame;Lens (#1);Lens;;Misc;\"\""),
                                    QStringLiteral("Frame;Lens (#2);Lens;;Misc;\"\""),
                                }));
}

TEST_F(Export, DeviceDataAndCustomImageTagsComeLast)
{
    GlobalAndFrameAttributes bundle;
    RTE::DeviceDataCollection collection;
    auto pump = std::make_shared<RTE::DeviceDataStatic>();
    pump->name = QStringLiteral("Pump");
    pump->alias = QStringLiteral("p");
    // The samples 1, 2, 3 have mean 2 and squared deviations 1 + 0 + 1 = 2. The expected deviation
    // of 1 therefore means dividing by n - 1 = 2; dividing by 3 would give about 0.82.
    collection.Append(std::make_unique<RTE::DeviceDataT<double>>(pump, std::vector<double>{1, 2, 3}));
    // The sink puts the device data into bundle.global, so this has to happen before the export.
    DataObjects::DataObjectAttributeSink sink(bundle.global);
    collection.Write(sink);
    // The tags keep the order given here, Operator before Note, where sorting by name would swap
    // them.
    DataObjects::setCustomImageTags({{QStringLiteral("Operator"), QStringLiteral("AB")},
                                     {QStringLiteral("Note"), QStringLiteral("a\nb")}},
                                    bundle.global);

    const QStringList lines = exported(bundle);
    const qsizetype first = lines.indexOf(QStringLiteral("Device Data;Pump;p;Average: 2;Devices/Pump;\"\""));
    // indexOf gives -1 for a missing line, and 0 is the header's place, so only a larger index is
    // a data row. Stopping here keeps the slice below from starting at a wrong index.
    ASSERT_GT(first, 0);
    // mid(first) runs to the end of the file, so this also proves that nothing follows the tags.
    EXPECT_EQ(lines.mid(first), (QStringList{
                                    QStringLiteral("Device Data;Pump;p;Average: 2;Devices/Pump;\"\""),
                                    QStringLiteral("Device Data;Pump;p;Minimum: 1;Devices/Pump;\"\""),
                                    QStringLiteral("Device Data;Pump;p;Maximum: 3;Devices/Pump;\"\""),
                                    QStringLiteral("Device Data;Pump;p;Standard deviation: 1;Devices/Pump;\"\""),
                                    QStringLiteral("Custom Image Tag;Operator;Operator;AB initials;;\"\""),
                                    QStringLiteral("Custom Image Tag;Note;Note;a b;Misc;\"\""),
                                }));
    // The attributes behind them are global rows as well.
    EXPECT_TRUE(lines.contains(QStringLiteral("Global;CustomImageTag_Count;CustomImageTag_Count;2;Misc;\"\"")));
}

TEST_F(Export, FailuresKeepWhatWasThere)
{
    // exportTo does not create missing folders; it reports them as a FileIOError.
    const QString missingFolder = scratch.filePath(QStringLiteral("no/such/folder/out.txt"));
    EXPECT_THROW(AttributesExporter(dictionary()).exportTo(GlobalAndFrameAttributes(), missingFolder), RTE::FileIOError);
    EXPECT_FALSE(QFile::exists(missingFolder));

    const QString target = scratch.filePath(QStringLiteral("kept.txt"));
    {
        // The inner scope closes the file, which flushes its bytes before the exporter works on
        // the same path.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier export\n");
    }
    // A damaged tag count cannot be read; the export stops and the earlier file stays whole.
    GlobalAndFrameAttributes bundle;
    bundle.global.setAttributeValue("CustomImageTag_Count", std::vector<int>{1, 2});
    EXPECT_ANY_THROW(AttributesExporter(dictionary()).exportTo(bundle, target));
    EXPECT_EQ(contentOf(target), QByteArray("earlier export\n"));
    // The exact listing also rules out a partial or temporary file left beside the target.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
}

} // namespace

} // namespace attributes_exporter_test_file
