// Conversion of a stream set into a file-based set of buffer files, swapped in under the old
// name, and the process-wide compression options.
#include "Cohort/ConvertStreamSet.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/Trace.h"
#include "Trellis/LinearScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <limits>

namespace SetApi {

namespace {

// The one instance behind the setters, the getters and compressionOptions(). The conversion does
// not read it: it works with the options its caller passes.
CompressionOptions g_compressionOptions;

const QString SetSuffix = QStringLiteral(".set");

// Side files that belong to the recording and go with the old set.
bool IsRecordingFile(const QFileInfo& file)
{
    // Compared with the lowercased suffix, so new entries must be written in lower case.
    static const QStringList RecordingSuffixes = {
        QStringLiteral("set"),  QStringLiteral("trc"),    QStringLiteral("cine"), QStringLiteral("attr"),
        QStringLiteral("ims"),  QStringLiteral("scales"), QStringLiteral("mraw"), QStringLiteral("cih"),
    };
    const QString suffix = file.suffix().toLower();
    if (RecordingSuffixes.contains(suffix))
        return true;
    if (suffix != QStringLiteral("xml"))
        return false;
    // An xml file is judged by its whole name. "ADC1-meta.xml" and "Camera1.xml" belong to the
    // recording, while "notes.xml" is the user's and gets moved. Unlike the suffix test these
    // patterns respect case, so "camera1.xml" counts as the user's too.
    static const QRegularExpression RecordingXml[] = {
        QRegularExpression(QStringLiteral("^ADC.*-meta\\.xml$")),
        QRegularExpression(QStringLiteral("^Camera.*\\.xml$")),
        QRegularExpression(QStringLiteral("^ReaderConfiguration\\.xml$")),
    };
    for (const QRegularExpression& pattern : RecordingXml) {
        if (pattern.match(file.fileName()).hasMatch())
            return true;
    }
    return false;
}

// Moves the sets kept in folder into the folder of set; a set that is there already stays.
void MoveContainedSets(const QString& folder, const I_Set& set)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    const QString destination = set.GetPath() + QLatin1Char('/');
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.set")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const std::shared_ptr<I_Set> contained = factory.Open(folder + QLatin1Char('/') + file, true);
        const QString path = contained->GetPath();
        const QString newPath = destination + QFileInfo(path).fileName();
        if (newPath == path)
            continue;
        // Path and new path are taken before the set is closed, and it is closed before its files
        // move, so that the move does not act on a set still held open here.
        contained->Close();
        // A failed move ends the loop by throwing; sets moved before it stay at their new place.
        if (!factory.Move(path, newPath, true))
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("MoveSet failed"));
    }
}

// Moves the side files and the folders of the old set, the user's as much as the recording's, into
// the converted folder; the names of those that could not be moved, a name the converted set holds
// already among them.
QStringList MoveSideFiles(const QString& oldSet, const QString& convertedFolder)
{
    QStringList failed;
    // Hidden and system entries are listed as well, because the old set is deleted once this
    // returns an empty list, and an entry missed here would be deleted with it.
    const QFileInfoList entries =
        QDir(oldSet).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Parts that cut-off stores left are no side files: they go with the old set.
        const bool folder = entry.isDir() && !entry.isSymLink();
        // A folder is moved whatever its suffix, whereas a link to a folder is judged by its name
        // like a file.
        if ((!folder && IsRecordingFile(entry)) || RTE::FileSystem::IsPartName(entry.fileName()))
            continue;
        const QString there = convertedFolder + entry.fileName();
        // A failure is noted and the loop goes on, so the caller learns every name left behind,
        // not just the first.
        if (RTE::FileSystem::EntryPresent(there) || !QDir().rename(entry.absoluteFilePath(), there))
            failed.push_back(entry.fileName());
    }
    return failed;
}

} // namespace

// Builds the converted set under a temporary name beside the source, then swaps the two by
// renaming, so the source keeps its name until the copy is complete. Failures surface in two ways:
// problems during preparation and contained sets that cannot be moved are thrown, while standard
// exceptions from the copying and failures of the swap are put into error. A cancelled run does
// neither and leaves error as it was.
void ConvertStreamSetToNativeSet(const QString& setPath, const CompressionOptions& options,
                                 RTE::I_ActivityControl& control, RTE::I_ActivityFeedback& feedback,
                                 std::exception_ptr& error)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    const QString path = C_SetUtilities::PrepareSetName(setPath);
    std::shared_ptr<I_Set> source = factory.Open(path, true);
    // A set that cannot be read would be swapped for an empty one.
    if (!source->IsOpen())
        RTE_THROW(RTE::Exception, QStringLiteral("Can't open stream set '%1'").arg(path));

    const QString setFile = path + SetSuffix;
    const QFileInfo setFileInfo(setFile);
    const QString parent = setFileInfo.absolutePath();
    const QString name = setFileInfo.completeBaseName();
    // For a set "P/Run" the names are "P/Run_temp_Conversion" for the copy, "P/old_StreamSet" for
    // the source during the swap and "P/Run/" for the final folder. All are siblings, so the swap
    // only needs new names within one parent. The complete base name strips just ".set":
    // "Run.1.set" gives "Run.1".
    const QString temporarySet = parent + QLatin1Char('/') + name + QStringLiteral("_temp_Conversion");
    const QString oldSet = parent + QStringLiteral("/old_StreamSet");
    const QString convertedFolder = parent + QLatin1Char('/') + name + QLatin1Char('/');

    Private::RefuseSetPlace(temporarySet);
    if (QFileInfo::exists(temporarySet + SetSuffix)) {
        // A failed earlier run may have left the recording's own sets in there.
        if (HasChildSets(temporarySet))
            RTE_THROW(RTE::Exception,
                      QStringLiteral("The set '%1' left by an earlier conversion holds sets; move them out first")
                          .arg(temporarySet));
        factory.Remove(temporarySet);
    }
    // The set file is copied and the folder made before the temporary set is opened, so that it
    // opens with the source's parameters.
    if (!CopySetFileWithoutSetIdentifier(setFileInfo, QFileInfo(temporarySet + SetSuffix)))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Can't copy set parameter"));
    if (!QDir().mkpath(temporarySet))
        RTE_THROW(RTE::Exception, QStringLiteral("Could not create folder: %1").arg(temporarySet));
    std::shared_ptr<I_Set> converted = factory.Open(temporarySet, true);
    // The storage options are applied before the first StoreBuffer call, so that all buffers are
    // written under the same settings.
    converted->SetPackTypeWord(options.packTypeWord);
    converted->SetPackTypeFloat(options.packTypeFloat);
    if (options.planeWiseStorageForWord)
        converted->EnablePlaneWiseIM7StorageForWord();
    if (options.planeWiseStorageForFloat)
        converted->EnablePlaneWiseIM7StorageForFloat();

    QString errorText = QStringLiteral("Remove error");
    try {
        const unsigned int size = source->getSize();
        const QString title = source->GetTitle();
        for (unsigned int i = 0; i < size; ++i) {
            // Leaving the loop does not leave the function: the cancelled state is asked for again
            // after the try block, and the partial set is discarded there.
            if (control.isCanceled())
                break;
            const std::unique_ptr<BufferApi::I_Buffer> buffer = source->LoadBuffer(i);
            converted->StoreBuffer(buffer.get(), i);
            // The product is formed in 64 bits because in 32 bits it would overflow from
            // 42,949,673 buffers on. The third of 8 buffers gives 3 * 100 / 8 = 37. A set without
            // buffers never enters the loop, so size is not zero here.
            const auto percent = int(std::uint64_t(i + 1) * 100u / size);
            feedback.reportProgress(double(percent));
            feedback.reportMessage(QStringLiteral("Converting '%1': %2% finished").arg(title, QString::number(percent)));
        }
        if (source->hasTraces()) {
            // Only C_Set offers the path for analog data. Throwing here lands in the handler
            // below, so a recording with traces is not converted without them.
            const auto* fileSet = dynamic_cast<const C_Set*>(converted.get());
            if (!fileSet)
                RTE_THROW(RTE::VerificationFailed, QStringLiteral("Can't store analog traces"));
            const std::unique_ptr<BufferApi::I_Buffer> traces = ConvertTracesToBuffer(source->loadTraces());
            BufferApi::ExportBuffer(traces.get(), fileSet->getAnalogDataPath(), {});
        }
    } catch (const std::exception&) {
        // The set is released before its files are removed, here and in the cancel branch.
        converted.reset();
        factory.Remove(temporarySet, errorText);
        feedback.reportMessage(QStringLiteral("Error during conversion"));
        error = std::current_exception();
        return;
    }

    // The last point at which cancelling has an effect. From here on the source itself is changed,
    // and the swap runs to its end or is undone.
    if (control.isCanceled()) {
        feedback.reportMessage(QStringLiteral("Conversion canceled"));
        converted.reset();
        factory.Remove(temporarySet);
        return;
    }

    feedback.reportMessage(QStringLiteral("Tidying up the set directory"));
    // The source must be let go completely, cache included, before its folder is renamed.
    factory.ClearCache();
    source->Close();
    source.reset();

    // Sets kept inside the source have to move before the swap: MoveSideFiles leaves .set files
    // behind, so they would be deleted together with the old set.
    MoveContainedSets(path, *converted);
    converted.reset();
    errorText.clear();

    // Undoes the move of the contained sets. It opens the set at path, so it may run only while
    // that name belongs to the source.
    const auto restoreContainedSets = [&] {
        const std::shared_ptr<I_Set> reopened = factory.Open(path, true);
        MoveContainedSets(temporarySet, *reopened);
    };
    if (!factory.Rename(path, QFileInfo(oldSet).fileName())) {
        restoreContainedSets();
        errorText = QStringLiteral("Can not rename source set");
    } else if (!factory.Rename(temporarySet, name)) {
        // The source gets its old name back first, because restoring the contained sets looks for
        // it under that name.
        factory.Rename(oldSet, name);
        restoreContainedSets();
        errorText = QStringLiteral("Can not rename converted set.");
    } else {
        const QStringList stranded = MoveSideFiles(oldSet, convertedFolder);
        // The converted set is already in place under the final name at this point, yet the run
        // still ends with an error, so that the user learns of the files left in the old set.
        if (!stranded.isEmpty()) {
            // The old set keeps what could not be moved; nothing is deleted.
            factory.NotifyOnCreate(path);
            errorText = QStringLiteral("Could not move into the converted set, left in '%1': %2")
                            .arg(oldSet, stranded.join(QStringLiteral(", ")));
        } else if (factory.Remove(oldSet, errorText)) {
            // Only a swap with all side files moved and the old set removed returns here; every
            // other outcome of the swap goes on to the error below.
            factory.NotifyOnCreate(path);
            feedback.reportMessage(QStringLiteral("Conversion finished"));
            return;
        }
    }

    // Still present only where a rename failed. Its contained sets are back in the source by then,
    // since a failed restore throws and never gets this far, leaving the temporary set undeleted.
    if (factory.Exists(temporarySet))
        factory.Remove(temporarySet);
    error = std::make_exception_ptr(RTE::Exception(errorText));
}

// Makes one frame of doubles per trace, as wide as the trace has points and two rows high: row 0
// holds the y values, row 1 the x values. The points (0.0, 5.0) and (0.1, 6.0) become row 0 = 5.0,
// 6.0 and row 1 = 0.0, 0.1.
std::unique_ptr<BufferApi::I_Buffer> ConvertTracesToBuffer(const std::vector<std::shared_ptr<DataObjects::I_Trace>>& traces)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (const std::shared_ptr<DataObjects::I_Trace>& trace : traces) {
        const std::uint64_t points = trace->size();
        // Checked before the narrowing to unsigned int, which would otherwise wrap and silently
        // cut the trace short.
        if (points > std::numeric_limits<unsigned int>::max())
            RTE_THROW(RTE::Exception, QStringLiteral("Trace '%1' has too many points for a frame").arg(trace->name()));
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(unsigned(points), 2, 1, BufferApi::DT_DOUBLE);
        if (!frame)
            RTE_THROW(RTE::Exception, QStringLiteral("Could not create a frame for trace '%1'").arg(trace->name()));
        const QList<QPointF>& data = trace->constData();
        for (unsigned int j = 0; j < unsigned(points); ++j) {
            frame->SetPixel(j, 1, 0, data[qsizetype(j)].x());
            frame->SetPixel(j, 0, 0, data[qsizetype(j)].y());
        }
        const DataObjects::I_Trace::ScaleProperties x = trace->xScaleProperties();
        const DataObjects::I_Trace::ScaleProperties y = trace->yScaleProperties();
        // Factor 1 and offset 0 leave the numbers as they are; the scales only carry the units and
        // descriptions, with those of y on the intensity scale.
        frame->SetScaleX(Mv::LinearScale(1.0, 0.0, x.unit, x.description));
        frame->SetScaleI(Mv::LinearScale(1.0, 0.0, y.unit, y.description));
    }
    return buffer;
}

// Sets the two pack types only; the plane-wise switches keep their values.
void SetBufferPackType(BufferApi::BufferPackType_t word, BufferApi::BufferPackType_t floating)
{
    g_compressionOptions.packTypeWord = word;
    g_compressionOptions.packTypeFloat = floating;
}

void GetBufferPackType(BufferApi::BufferPackType_t& word, BufferApi::BufferPackType_t& floating)
{
    word = g_compressionOptions.packTypeWord;
    floating = g_compressionOptions.packTypeFloat;
}

void EnablePlaneWiseStorageForWord(bool enable)
{
    g_compressionOptions.planeWiseStorageForWord = enable;
}

void EnablePlaneWiseStorageForFloat(bool enable)
{
    g_compressionOptions.planeWiseStorageForFloat = enable;
}

bool PlaneWiseStorageEnabledForWord()
{
    return g_compressionOptions.planeWiseStorageForWord;
}

bool PlaneWiseStorageEnabledForFloat()
{
    return g_compressionOptions.planeWiseStorageForFloat;
}

// Returns the process-wide object itself, so a write through the reference shows at once in all
// the getters above.
CompressionOptions& compressionOptions()
{
    return g_compressionOptions;
}

} // namespace SetApi
