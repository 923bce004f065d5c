#pragma once

#include "Cohort/C_SetBase.h"
#include "Cohort/HypersampledTraces.h"

#include "Keel/CycleTimestamps.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>

namespace RTE::Parameter {
class C_Tree;
}

namespace SetApi::Private {

class HypersamplingAttributes;
class Sampler;

// A new tree of the hypersampling parameters: the computation method, the viewing resolution
// and the crank-angle offset in the category "Hypersampling".
std::shared_ptr<RTE::Parameter::C_Tree> createHypersamplingParameterTree();

// The library's load and unload: the tree definition and the set kind.
void registerHypersamplingParameters();
void unregisterHypersamplingParameters();
void registerHypersamplingSet();

// A read-only view of an engine recording through its cycle time stamps: the acquired images
// one by one ("Raw") or one image per point of a crank-angle grid ("Nearest"), each with the
// snippets of the recording's analog traces around it. Changing the method or the resolution in
// the parameter tree re-samples the set. Any thread may use it.
class HypersamplingSet : public QObject, public C_SetBase
{
    Q_OBJECT

public:
    enum Mode { Raw = 0, Nearest = 3 };

    static QString identifier();
    static QString definition();
    // The set factory's open function.
    static std::unique_ptr<HypersamplingSet> open(const QString& path);
    // Sets of this kind cannot be created: RTE::NotImplemented.
    static std::unique_ptr<I_Set> create(const QString& path, const QString& title, I_Set::E_SetType type);

    // The recording folder: its parameter file, cycle time stamps and stream set or buffer
    // files. Never writes its parameters back.
    explicit HypersamplingSet(const QString& path);
    // A view over an open recording; the tree must be one of the definition. The tree is written
    // back into an existing "Parameters2.xml" of the recording on Close and on destruction.
    HypersamplingSet(std::shared_ptr<I_Set> rawSet, const RTE::CycleTimestamps& timestamps,
                     std::shared_ptr<RTE::Parameter::C_Tree> tree, std::shared_ptr<HypersamplingAttributes> attributes);
    ~HypersamplingSet() override;

    HypersamplingSet(const HypersamplingSet&) = delete;
    HypersamplingSet& operator=(const HypersamplingSet&) = delete;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void Close() override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override;
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

    bool isStreamSet() const { return false; }

private Q_SLOTS:
    void updateResolution();
    void updateComputationMode();

private:
    struct Folder;
    HypersamplingSet(Folder folder, const QString& path);

    Mode computationMode() const;
    double resolution() const;
    void updateSampler();
    void hideResolutionInRawMode();
    void connectToParameters();
    void storeParameterTree();

    mutable std::mutex m_mutex;
    QUuid m_uuid;
    std::shared_ptr<I_Set> m_rawSet;
    RTE::CycleTimestamps m_cycleTimestamps;
    std::shared_ptr<HypersamplingAttributes> m_attributes;
    std::unique_ptr<Sampler> m_sampler;
    HypersampledTraces m_traces;
    std::shared_ptr<RTE::Parameter::C_Tree> m_parameterTree;
    QString m_path;
    bool m_storeParameters = false;
};

} // namespace SetApi::Private
