/*
 * Presents a recorded image series as a set whose images come from an exchangeable sampler: one
 * that passes the raw images through, or one that picks the nearest image for a crank angle.
 * Opening a folder gathers the parameter tree, the time stamps and the raw set, and hands them to
 * the constructor shared with already open recordings. From then on the parameter tree steers the
 * set: its change signals build a new sampler, and m_mutex keeps readers from meeting the exchange
 * halfway. Operations that would alter the recording are refused with an exception.
 */
#include "Cohort/HypersamplingSet.h"

#include "Cohort/C_FileListSet.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/Nearest.h"
#include "Cohort/ParameterReader.h"
#include "Cohort/PassThrough.h"
#include "Cohort/ResizeImageToFrameSize.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetIndex.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_EnumerationEntry.h"
#include "Keel/Parameter/C_ParameterServer.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/DefinitionRegistry.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/SettingsDocument.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <QFile>
#include <QFileInfo>

namespace SetApi::Private {

namespace {

// Both paths are the category name and the child name joined by a dot, so they must change
// together with the names given in createHypersamplingParameterTree.
const QString MethodPath = QStringLiteral("Hypersampling.ComputationMethod");
const QString ResolutionPath = QStringLiteral("Hypersampling.ViewingResolution");
const QString CurrentParameterFile = QStringLiteral("Parameters2.xml");
const QString OldParameterFile = QStringLiteral("Parameters.xml");
// Above every named visibility level: the node is shown to nobody.
constexpr auto Hidden = static_cast<RTE::Parameter::E_VisibilityLevel>(1000);

// The noreturn mark lets functions with a return value consist of this call alone, without a
// return statement after it.
[[noreturn]] void NotSupported()
{
    RTE_THROW(RTE::NotImplemented, QStringLiteral("Operation not supported"));
}

// The caller passes its own __LINE__, because the macro used in here would report this function's
// line for every failure.
[[noreturn]] void NullPointer(unsigned int line)
{
    throw RTE::InvalidArgumentError(QStringLiteral("Pointer may not be NULL (%1, line %2)")
                                        .arg(QFileInfo(QStringLiteral(__FILE__)).fileName())
                                        .arg(line));
}

// Gives "D:/Run1" and "D:/Run1/" the same form, so that a file name can be appended to either.
QString ensureTrailingSlash(const QString& text)
{
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

std::shared_ptr<RTE::Parameter::C_Tree> createParameterTreeFromLegacyValues(double resolution, int method)
{
    std::shared_ptr<RTE::Parameter::C_Tree> tree = RTE::Parameter::C_ParameterServer::GetInstance().Get(
        HypersamplingSet::definition().toStdString(), -1);
    // Only the stored method 3 selects Nearest. Any other number from the old file, for example 1
    // or 2, falls back to Raw, because the tree has no entry for it.
    tree->GetEnumeration(MethodPath)->SetCurrentEntry_Detail(method == HypersamplingSet::Nearest ? 3 : 0);
    tree->GetDouble(ResolutionPath)->SetValue(resolution);
    return tree;
}

// The current file wins whenever it exists, and the old one is then not looked at. With neither
// present a FileError is thrown. An old file that exists but cannot be opened gives a null tree,
// which the set's constructor later rejects.
std::shared_ptr<RTE::Parameter::C_Tree> loadParameterTree(const QString& path)
{
    const QString folder = ensureTrailingSlash(path);
    if (QFileInfo::exists(folder + CurrentParameterFile)) {
        std::shared_ptr<RTE::Parameter::C_Tree> tree = createHypersamplingParameterTree();
        auto read = std::make_shared<RTE::Parameter::C_Tree>();
        const Storage::SettingsDocument document(folder + CurrentParameterFile, Storage::LoadOnly);
        Storage::DeserializeFrom(document, read);
        // The values are copied into a freshly built tree instead of returning the one read, so
        // the result has the nodes, ranges and entries defined by this code and takes only values
        // from the file.
        tree->CopyValues(read);
        return tree;
    }
    if (!QFileInfo::exists(folder + OldParameterFile))
        RTE_THROW(RTE::FileError, QStringLiteral("Hypersampling parameters file does not exit"), QString());
    QFile file(folder + OldParameterFile);
    if (!RTE::FileSystem::OpenToRead(file))
        return nullptr;
    const ParameterReader reader(file);
    const double resolution = reader.resolution();
    const int method = reader.method();
    return createParameterTreeFromLegacyValues(resolution, method);
}

std::shared_ptr<I_Set> openRawSet(const QString& path)
{
    // The presence of the stream set's configuration file alone decides the kind of raw set.
    // Without it the folder is taken as a list of im7 buffer files.
    if (QFileInfo::exists(getStreamSetConfigurationName(path)))
        return std::shared_ptr<I_Set>(StreamSet::Open(path));
    return std::make_shared<C_FileListSet>(
        std::make_unique<C_FileList>(path, QStringLiteral("B"), QStringLiteral("im7")));
}

// Called from the constructor's initializer list, so that a null or closed recording is refused
// before the sampler and the traces are built on it.
std::shared_ptr<I_Set> CheckedRawSet(std::shared_ptr<I_Set> rawSet)
{
    if (!rawSet)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Raw SET is null"));
    if (!rawSet->IsOpen())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Raw SET is not open"));
    return rawSet;
}

} // namespace

std::shared_ptr<RTE::Parameter::C_Tree> createHypersamplingParameterTree()
{
    using namespace RTE::Parameter;
    auto category = std::make_shared<C_Category>(QStringLiteral("Hypersampling"), QStringLiteral("Hypersampling"),
                                                 QStringLiteral("Settings for the Hypersampling Movie"));
    category->SetAccessMode(ReadWrite);

    auto method = std::make_shared<C_Enumeration>();
    method->SetName(QStringLiteral("ComputationMethod"));
    method->SetLabel(QStringLiteral("Method"));
    method->SetDescription(QStringLiteral("image reconstruction method"));
    method->SetAccessMode(ReadWrite);
    method->SetPreferredEditor(C_Enumeration::EditorComboBox);
    // The entry values must equal the Mode enumerators, 0 for Raw and 3 for Nearest, because
    // computationMode() casts the current value straight to Mode.
    method->AddEntry(RTE::Parameter::Private::CreateEnumerationEntry(QStringLiteral("Raw"), QStringLiteral("Raw"),
                                                     QStringLiteral("acquired raw images"), HypersamplingSet::Raw));
    method->AddEntry(RTE::Parameter::Private::CreateEnumerationEntry(QStringLiteral("Nearest"), QStringLiteral("Nearest"),
                                                     QStringLiteral("image closest to the requested crank angle"),
                                                     HypersamplingSet::Nearest));
    method->SetCurrentEntry_Detail(HypersamplingSet::Raw);
    category->AddChild(method);

    // The resolution starts at 1 degree and ranges from 0.01 to 720 degrees.
    category->AddChild(CreateDouble(QStringLiteral("ViewingResolution"), QStringLiteral("Resolution (\u00B0CA)"),
                                    QStringLiteral("Resolution of reconstructed images in degree crank angle"),
                                    ReadWrite, 1.0, 0.01, 720.0, C_Double::EditorSpinBox, 2));
    auto offset = CreateDouble(QStringLiteral("CrankAngleOffset"), QStringLiteral("Offset (\u00B0CA)"),
                               QStringLiteral("Fixed offset added to the crank angle in degree crank angle"), ReadWrite,
                               0.0, -180.0, 180.0, C_Double::EditorSpinBox, 2);
    offset->SetVisibilityLevel(Visible4Developer);
    category->AddChild(offset);

    auto tree = std::make_shared<C_Tree>();
    tree->AddChild(category);
    return tree;
}

void registerHypersamplingParameters()
{
    RTE::Parameter::DefinitionRegistry::Instance().Register(HypersamplingSet::definition(),
                                                            &createHypersamplingParameterTree);
}

void unregisterHypersamplingParameters()
{
    RTE::Parameter::DefinitionRegistry::Instance().Deregister(HypersamplingSet::definition());
}

void registerHypersamplingSet()
{
    // The lambda converts the pointer that open() returns into a pointer to I_Set. create()
    // already has that return type and is passed directly.
    C_SetFactory::Instance().registerIdentifier(
        HypersamplingSet::identifier(), nullptr,
        [](const QString& path) -> std::unique_ptr<I_Set> { return HypersamplingSet::open(path); },
        &HypersamplingSet::create);
}

// What opening a recording folder reads, in the order it is read.
struct HypersamplingSet::Folder
{
    // Null when the old parameter file exists but could not be opened.
    std::shared_ptr<RTE::Parameter::C_Tree> tree;
    RTE::CycleTimestamps timestamps;
    std::shared_ptr<I_Set> rawSet;
};

QString HypersamplingSet::identifier()
{
    return QStringLiteral("HyperSamplingSet");
}

QString HypersamplingSet::definition()
{
    return QStringLiteral("Hypersampling.Parameter");
}

std::unique_ptr<HypersamplingSet> HypersamplingSet::open(const QString& path)
{
    return std::make_unique<HypersamplingSet>(path);
}

std::unique_ptr<I_Set> HypersamplingSet::create(const QString&, const QString&, I_Set::E_SetType)
{
    NotSupported();
}

HypersamplingSet::HypersamplingSet(const QString& path)
    : HypersamplingSet(
          [&path] {
              // The parameters are read first, so a folder without a parameter file fails here
              // before its time stamps and images are touched.
              std::shared_ptr<RTE::Parameter::C_Tree> tree = loadParameterTree(path);
              RTE::CycleTimestamps timestamps = RTE::CycleTimestamps::load(path);
              return Folder{std::move(tree), std::move(timestamps), openRawSet(path)};
          }(),
          path)
{
}

// Passes no attributes object, so the samplers of a set opened from a folder get a null pointer
// for it.
HypersamplingSet::HypersamplingSet(Folder folder, const QString& path)
    : HypersamplingSet(std::move(folder.rawSet), folder.timestamps, std::move(folder.tree), nullptr)
{
    m_path = path;
    // The constructor delegated to has just set this flag to true. It is cleared again so that
    // neither Close() nor the destructor writes into the folder.
    m_storeParameters = false;
}

// Members are initialized in the order of their declaration, so m_rawSet, m_cycleTimestamps and
// m_attributes must stay declared before m_sampler and m_traces. The PassThrough made here
// guarantees a sampler even if the tree holds a method that updateSampler() does not know.
HypersamplingSet::HypersamplingSet(std::shared_ptr<I_Set> rawSet, const RTE::CycleTimestamps& timestamps,
                                   std::shared_ptr<RTE::Parameter::C_Tree> tree,
                                   std::shared_ptr<HypersamplingAttributes> attributes)
    : m_uuid(QUuid::createUuid()), m_rawSet(CheckedRawSet(std::move(rawSet))), m_cycleTimestamps(timestamps),
      m_attributes(std::move(attributes)),
      m_sampler(std::make_unique<PassThrough>(m_rawSet, m_cycleTimestamps, m_attributes)),
      m_traces(m_rawSet, timestamps), m_parameterTree(std::move(tree))
{
    // Both checks must precede updateSampler(), which dereferences the tree and its two nodes
    // without testing them.
    if (!m_parameterTree)
        NullPointer(__LINE__);
    if (!m_parameterTree->Contains(MethodPath) || !m_parameterTree->Contains(ResolutionPath))
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("The parameter tree is not one of \"%1\"").arg(definition()));
    // Unlike in the slots, an exception is not caught here: a set whose first sampler cannot be
    // built does not come into being. The signals are connected only after this first build.
    updateSampler();
    hideResolutionInRawMode();
    connectToParameters();
    m_storeParameters = true;
}

HypersamplingSet::~HypersamplingSet()
{
    try {
        storeParameterTree();
    } catch (const std::exception&) {
        // The failure is logged where it was raised; a destructor does not throw.
    }
}

QString HypersamplingSet::GetTypeIdentifier() const
{
    return QStringLiteral("SET_TYPE_ID_RECORDING");
}

QString HypersamplingSet::GetPath() const
{
    // A view over an already open recording has no folder of its own, so it gets a name made
    // unique by the UUID drawn at construction.
    if (m_path.isEmpty())
        return QStringLiteral("|HypersamplingSet_") + m_uuid.toString(QUuid::WithBraces);
    return m_path;
}

QString HypersamplingSet::GetTitle() const
{
    const QString path = GetPath();
    // "D:/data/Run1" gives "Run1". Without a slash lastIndexOf returns -1, so mid starts at 0 and
    // the whole path is the title, as for the UUID names.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool HypersamplingSet::IsOpen() const
{
    return true;
}

void HypersamplingSet::Close()
{
    // Closing only stores the parameters. The raw set and the sampler are kept, so IsOpen() stays
    // true and images can still be loaded.
    storeParameterTree();
}

void HypersamplingSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    NotSupported();
}

void HypersamplingSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    NotSupported();
}

std::unique_ptr<BufferApi::I_Buffer> HypersamplingSet::LoadBuffer(unsigned int index) const
{
    // Held for the whole call, so that the image, its crank angle and the type test below all
    // refer to the same sampler.
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<BufferApi::I_Buffer> buffer = m_sampler->loadBuffer(index);
    const std::optional<RTE::CrankAngle> angle = m_sampler->crankAngleAt(index);
    // Snippets by time are cut around the exposure that the image comes from.
    std::uint64_t exposure = index;
    // PassThrough numbers its images from the first one not skipped, so the skipped ones are added
    // back: with a skip count of 5, image 2 belongs to exposure 7. For another sampler the index
    // is passed on unchanged beside the angle.
    if (dynamic_cast<const PassThrough*>(m_sampler.get()))
        exposure += m_cycleTimestamps.skipCount();
    m_traces.addSnippetsTo(*buffer, static_cast<unsigned int>(exposure), angle);
    return buffer;
}

std::unique_ptr<DataObjects::Variant> HypersamplingSet::load(unsigned int index) const
{
    return DataObjects::GetDataObjectFromBuffer(LoadBuffer(index));
}

std::unique_ptr<DataObjects::ImageVariant> HypersamplingSet::loadPlane(unsigned int index, unsigned int frame,
                                                                      unsigned int plane) const
{
    return ExtractPlaneFromBuffer(LoadBuffer(index), frame, plane);
}

DataObjects::BufferStructureInformation HypersamplingSet::GetBufferStructureInformation(unsigned int index) const
{
    // Loads the complete image including its trace snippets just to describe it, as
    // GetAttributes() does too. LoadBuffer() takes m_mutex, which is not recursive, so neither may
    // be called with the lock held.
    return DataObjects::GetBufferStructureInformationForBuffer(*LoadBuffer(index));
}

DataObjects::GlobalAndFrameAttributes HypersamplingSet::GetAttributes(unsigned int index) const
{
    return DataObjects::GetBufferAttributes(*LoadBuffer(index));
}

bool HypersamplingSet::isEmpty() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampler->size() == 0;
}

unsigned int HypersamplingSet::getSize() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<unsigned int>(m_sampler->size());
}

void HypersamplingSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = 0;
    // Guards the unsigned subtraction: an empty set reports 0, 0, 0 instead of wrapping around,
    // and a set of 5 images reports 5, 0, 4.
    highest = count == 0 ? 0 : count - 1;
}

void HypersamplingSet::SetSourceMapping(unsigned int, unsigned int, unsigned int)
{
    NotSupported();
}

void HypersamplingSet::SetSourceName(const QString&)
{
    NotSupported();
}

unsigned int HypersamplingSet::GetSourceIndex(unsigned int) const
{
    // Throws InvalidRequest with an empty text, whereas the refused changes to the set throw
    // NotImplemented.
    RTE_THROW(RTE::InvalidRequest, QString());
}

I_Set::E_SetType HypersamplingSet::GetSetType() const
{
    return static_cast<E_SetType>(0x800000);
}

void HypersamplingSet::updateSize()
{
    NotSupported();
}

bool HypersamplingSet::WriteSetFile()
{
    NotSupported();
}

bool HypersamplingSet::IsVirtualDataSet() const
{
    return true;
}

void HypersamplingSet::removeItem(unsigned int)
{
    NotSupported();
}

void HypersamplingSet::removeItemRange(unsigned int, unsigned int)
{
    NotSupported();
}

std::shared_ptr<RTE::Parameter::C_Tree> HypersamplingSet::GetParameterTree()
{
    // Hands out the set's own tree, not a copy: a caller who changes the method or the resolution
    // in it triggers a new sampler.
    return m_parameterTree;
}

bool HypersamplingSet::hasTraces() const
{
    // Needs no lock, since m_rawSet is not replaced after construction. The mutex is there for
    // m_sampler, which is.
    return m_rawSet->hasTraces();
}

std::vector<std::shared_ptr<DataObjects::I_Trace>> HypersamplingSet::loadTraces() const
{
    return m_traces.traces();
}

double HypersamplingSet::mapToValue(unsigned int index, const RangeUnits& units) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The answer depends on the current sampler, so an index or value obtained before a change of
    // method or resolution may mean another image afterwards.
    return m_sampler->mapToValue(index, units);
}

unsigned int HypersamplingSet::mapToIndex(double value, const RangeUnits& units) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampler->mapToIndex(value, units);
}

HypersamplingSet::Mode HypersamplingSet::computationMode() const
{
    return static_cast<Mode>(m_parameterTree->GetEnumeration(MethodPath)->GetCurrentValue());
}

double HypersamplingSet::resolution() const
{
    return m_parameterTree->GetDouble(ResolutionPath)->GetValue();
}

void HypersamplingSet::updateSampler()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Built in a local first: if a constructor throws, m_sampler is untouched. An unknown
        // method leaves the local null, which also keeps the previous sampler.
        std::unique_ptr<Sampler> sampler;
        switch (computationMode()) {
        case Raw:
            sampler = std::make_unique<PassThrough>(m_rawSet, m_cycleTimestamps, m_attributes);
            break;
        case Nearest:
            // The qualified name is needed because plain Nearest means the Mode enumerator inside
            // this class.
            sampler = std::make_unique<SetApi::Private::Nearest>(m_rawSet, m_cycleTimestamps, resolution(), m_attributes);
            break;
        }
        if (sampler)
            m_sampler = std::move(sampler);
    }
    // Sent after the lock is released, because a listener that asks for the size or an image in
    // the same thread would otherwise block on m_mutex.
    notifyDataOrSizeChanged();
}

void HypersamplingSet::hideResolutionInRawMode()
{
    // The resolution goes only into the Nearest sampler, so its node is hidden while it has no
    // effect and shown again in any other mode.
    if (const std::shared_ptr<RTE::Parameter::C_Node> node = m_parameterTree->Get(ResolutionPath))
        node->SetVisibilityLevel(computationMode() == Raw ? Hidden : RTE::Parameter::Visible4Customer);
}

void HypersamplingSet::connectToParameters()
{
    // With this as the receiver, Qt drops the connections when the set is destroyed, even if
    // others still hold the tree.
    connect(m_parameterTree->Get(ResolutionPath).get(), &RTE::Parameter::C_Node::ValueChanged, this,
            &HypersamplingSet::updateResolution);
    connect(m_parameterTree->Get(MethodPath).get(), &RTE::Parameter::C_Node::ValueChanged, this,
            &HypersamplingSet::updateComputationMode);
}

void HypersamplingSet::storeParameterTree()
{
    if (!m_parameterTree || !m_storeParameters)
        return;
    // Uses the raw set's path, since a set that stores its parameters has an empty m_path and
    // GetPath() would return the made-up name. A missing file is not created, so a recording that
    // has only "Parameters.xml" stays as it is.
    const QString file = ensureTrailingSlash(m_rawSet->GetPath()) + CurrentParameterFile;
    if (!QFileInfo::exists(file))
        return;
    Storage::SettingsDocument document(file, Storage::LoadAndSave);
    Storage::SerializeTo(document, m_parameterTree);
}

// The slots run from the parameters' signals, also queued in the set's event loop: a sampler
// that cannot be built keeps the previous one (the failure is logged where it is raised).
void HypersamplingSet::updateResolution()
{
    try {
        // Also runs in Raw mode, where it builds an equal PassThrough and still notifies the
        // listeners.
        updateSampler();
    } catch (const RTE::Exception&) {
    }
}

void HypersamplingSet::updateComputationMode()
{
    try {
        updateSampler();
    } catch (const RTE::Exception&) {
    }
    // Stands after the try block so that the visibility follows the selected method even when its
    // sampler could not be built.
    hideResolutionInRawMode();
}

} // namespace SetApi::Private
