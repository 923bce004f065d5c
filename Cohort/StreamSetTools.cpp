/*
 * Changes the index of a stream set on disk and tells what kind of set a given set is. Appending
 * attributes and rescaling share one pattern: load the index from the set's folder, open files
 * under chosen prefixes, enter a reader for each, save the index. The index lives only in memory
 * between load and save, so a change made to the file by others in that time would be lost. The
 * queries look at the set object alone, except the type name by path, which opens the set first.
 */
#include "Cohort/StreamSetTools.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/HypersamplingSet.h"
#include "Cohort/I_Set.h"
#include "Cohort/MultiSetFacade.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_ScaleWriter.h"
#include "Cohort/StreamSet.h"
#include "Cohort/SetTools.h"
#include "Cohort/StreamSetIndex.h"

#include "Keel/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace SetApi {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP entries of GetTypeNameOfSet, or their
// translations are not found and the English text is shown.
QString tr(const char* text)
{
    return QCoreApplication::translate("SetApi::StreamSetTools", text);
}

QString filePath(const QString& folder, const QString& prefix, const char* extension)
{
    return folder + QLatin1Char('/') + prefix + QLatin1String(extension);
}

// The first of base, base_2, base_3, ... that neither the index nor an attribute file uses.
QString unusedPrefix(const StreamSetIndex& index, const QString& folder, const QString& base)
{
    QSet<QString> named;
    for (const ReaderInfo& reader : index)
        named.insert(reader.filePrefix);
    // Both sources count, as an index entry may lack its .attr file and a file may lie there
    // without an entry. With base and base_2 taken, n reaches 3 and base_3 is returned.
    const auto taken = [&](const QString& prefix) {
        return QFileInfo::exists(filePath(folder, prefix, ".attr")) || named.contains(prefix);
    };
    QString prefix = base;
    for (int n = 2; taken(prefix); ++n)
        prefix = QStringLiteral("%1_%2").arg(base).arg(n);
    return prefix;
}

} // namespace

// The set object only supplies the folder; the new stream is entered in the index on disk, not in
// the object. A null set or one of another class ends in the exception.
std::unique_ptr<AttributeWriter> AppendAttributesToStreamSet(I_Set* set, int frame)
{
    const auto* streamSet = dynamic_cast<const Private::StreamSet*>(set);
    if (!streamSet)
        RTE_THROW(RTE::VerificationFailed, tr("No set in stream format given."));

    const QString folder = streamSet->GetPath();
    const QString indexPath = getStreamSetConfigurationName(folder);
    StreamSetIndex index = StreamSetIndex::load(indexPath);

    const QString base =
        QStringLiteral("AppendedAttributes_%1_%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")),
                 frame < 0 ? QStringLiteral("global") : QString::number(frame));
    const QString prefix = unusedPrefix(index, folder, base);

    auto writer = std::make_unique<AttributeWriter>();
    // Opened before the index is saved: if Open throws, the index on disk stays unchanged. The
    // entry takes reader name and type from the writer, so they fit the file it produces.
    writer->Open(folder + QLatin1Char('/') + prefix);
    index.append(ReaderInfo(writer->GetCorrespondingReaderName(), writer->GetCorrespondingReaderType(), prefix,
                            writer->GetFormatDescription(),
                            frame < 0 ? createGlobalAttributesLink() : createFrameLink(std::uint32_t(frame))));
    index.save(indexPath);
    return writer;
}

// A hypersampling set answers for itself, so the result can be true for an object that is not a
// StreamSet. A null pointer fails both casts and gives false.
bool IsStreamSet(const std::shared_ptr<I_Set>& set)
{
    if (const auto* hypersampling = dynamic_cast<const Private::HypersamplingSet*>(set.get()))
        return hypersampling->isStreamSet();
    return dynamic_cast<const Private::StreamSet*>(set.get()) != nullptr;
}

bool IsRepairedStreamSet(const std::shared_ptr<I_Set>& set)
{
    const auto* streamSet = dynamic_cast<const Private::StreamSet*>(set.get());
    return streamSet && streamSet->HasBeenRepaired();
}

StreamSetRescaler::StreamSetRescaler(const QString& folder) : m_folder(folder)
{
    if (m_folder.isEmpty())
        RTE_THROW(RTE::VerificationFailed, tr("Destination folder of the stream set is empty"));
}

// Only collects: nothing reaches the disk before Write, which handles the entries in the order of
// these calls.
void StreamSetRescaler::SetFrameScales(std::uint32_t frame, const Mv::LinearScale& x, const Mv::LinearScale& y,
                                       const Mv::LinearScale& z, const Mv::LinearScale& i)
{
    m_frameScales.push_back(Entry{frame, x, y, z, i});
}

// Keeps all index entries except the scale readers, adds a reader for each collected entry, saves,
// and then deletes old scale files. With nothing collected, the set ends up without scale streams.
void StreamSetRescaler::Write() const
{
    const QString indexPath = getStreamSetConfigurationName(m_folder);
    StreamSetIndex index = StreamSetIndex::load(indexPath);
    if (index.empty())
        RTE_THROW(RTE::VerificationFailed, tr("Reader count is zero."));

    QStringList oldPrefixes;
    StreamSetIndex kept = index.withoutReaders();
    for (const ReaderInfo& reader : index) {
        if (reader.type == QLatin1String(C_ScaleReader::Category))
            oldPrefixes.append(reader.filePrefix);
        else
            kept.append(reader);
    }
    index = kept;

    // Prefixes written in this call. With old streams Scales and FrameScales0 and new entries for
    // frames 0 and 1, only Scales.scales is deleted at the end, because FrameScales0.scales now
    // holds new content.
    QSet<QString> newPrefixes;
    for (const Entry& entry : m_frameScales) {
        const QString prefix = QStringLiteral("FrameScales%1").arg(entry.frame);
        C_ScaleWriter writer(m_folder + QLatin1Char('/') + prefix);
        writer.WriteScalesForAllImages(entry.x, entry.y, entry.z, entry.i);
        writer.Close();
        // The range starts and ends at the same frame, so each of these readers serves exactly one
        // frame.
        index.append(ReaderInfo(writer.GetCorrespondingReaderName(), writer.GetCorrespondingReaderType(), prefix,
                                QStringLiteral("Frame scale files"),
                                ContentPurpose(true, false, true, entry.frame, entry.frame)));
        newPrefixes.insert(prefix);
    }
    // An exception from a writer above skips this save, and the index on disk still lists the old
    // readers.
    index.save(indexPath);

    // Only now that the index no longer names them; a file just written under the same prefix
    // stays, as do files outside the set folder that a damaged index might name.
    for (const QString& prefix : oldPrefixes)
        if (isPlainName(prefix) && !newPrefixes.contains(prefix))
            QFile::remove(filePath(m_folder, prefix, ".scales"));
}

// An empty or missing path is answered before anything is opened. If Open returns null, the
// overload below gives the same "invalid".
QString GetTypeNameOfSet(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("invalid");
    return GetTypeNameOfSet(C_SetFactory::Instance().Open(info.absoluteFilePath(), true));
}

// Compares the type identifier with the table first and turns to the bits of the set type only if
// no row fits. The identifier has to match in full, including case.
QString GetTypeNameOfSet(const std::shared_ptr<I_Set>& set)
{
    if (!set)
        return QStringLiteral("invalid");
    // suffix tells whether a multi set of this type gets the added words: a multi set of images
    // reads "Image multi set", a folder stays "Folder".
    struct Name
    {
        const char* identifier;
        const char* display;
        bool suffix;
    };
    // QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves the literal as it
    // is. The table is built once, so translating here would freeze the language of the first
    // call; tr is applied at each lookup instead.
    static const Name names[] = {
        {"SET_TYPE_ID_IMAGE", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Image"), true},
        {"SET_TYPE_ID_RECORDING", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Recording"), true},
        {"SET_TYPE_ID_VECTOR", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Vector"), true},
        {"SET_TYPE_ID_PLOT", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Profile"), true},
        {"SET_TYPE_ID_PROPERTIES", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Properties"), false},
        {"SET_TYPE_ID_FOLDER", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Folder"), false},
        {"SET_TYPE_ID_TRASHCAN", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Trash Can"), false},
        {"SET_TYPE_ID_SURFACE", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Surface"), true},
        {"SET_TYPE_ID_CALIBRATION", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Calibration"), true},
        {"PerspectiveCalibrationSet", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Calibration"), true},
        {"SprayGeoSet", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Geometry"), true},
        {"ParticleField", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Particle Tracks"), true},
        {"SET_TYPE_ID_XY_PLOT", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "XY Plot"), true},
        {"SET_TYPE_ID_SCATTER_PLOT", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Scatter Plot"), true},
        {"GranulonShadowSet", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Granulon"), true},
        {"OpticalTransferFunctionSet", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Optical Transfer Function"), true},
        {"VolumeSelfCalibrationResultSet",
         QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Volume self-calibration result"), true},
        {"GenericCalibration", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Calibration"), true},
        {"RamanDBView", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Raman Database"), true},
        {"RamanRFView", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Raman Reference"), true},
        {"RamanTMView", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Raman Transmission"), true},
        {"RamanProcView", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Raman Processing Result"), true},
        {"SET_TYPE_ID_STRAIN_PLOT", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Strain Plot"), true},
        {"SET_TYPE_ID_FLAMEFRONT", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Flame Propagation"), true},
        {"IntensityCalibration", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Intensity Calibration"), true},
        {"IntensityCalibrationHistory", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Intensity Calibration"), true},
        {"ActiveIntensityCalibration", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Intensity Calibration"), true},
        {"PODVector", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "POD of Vector Set"), true},
        {"PODImage", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "POD of Image Set"), true},
        {"Object3D", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "3D Objects"), true},
        {"Object3DFolder", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "3D Objects Folder"), true},
        {"SprayQC", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Spray QC"), true},
        {"GranulonTrendGraph", QT_TRANSLATE_NOOP("SetApi::StreamSetTools", "Trend Graph"), true},
    };

    const QString suffix = IsMultiSet(set) ? tr(" multi set") : QString();
    const QString identifier = set->GetTypeIdentifier();
    for (const Name& name : names)
        if (identifier == QLatin1String(name.identifier))
            return tr(name.display) + (name.suffix ? suffix : QString());

    const int type = set->GetSetType();
    // Tested before 0x800, so a type with both bits set is named a hypersampled recording.
    if (type & 0x800000)
        return tr("Hypersampled Recording") + suffix;
    if (type & 0x800)
        return tr("Scalar") + suffix;
    return QStringLiteral("?");
}

} // namespace SetApi
