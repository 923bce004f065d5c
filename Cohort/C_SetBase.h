#pragma once

#include "Cohort/I_Set.h"

#include <map>
#include <string>

namespace SetApi {

// Base of almost every set kind: a fixed answer (refusal, neutral value or nothing) for each
// operation a kind may leave out, the 64-bit index forms over the 32-bit ones, the range units
// with their value caches, analog traces from device data, change notifications, and the
// operations on named ".set" parameters, which it answers negatively.
class C_SetBase : public I_Set
{
public:
    C_SetBase();
    C_SetBase(const C_SetBase& other);
    C_SetBase(C_SetBase&& other) noexcept;
    C_SetBase& operator=(const C_SetBase& other);
    C_SetBase& operator=(C_SetBase&& other) noexcept;
    ~C_SetBase() override;

    QString GetTypeIdentifier() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    // The 64-bit forms refuse an index beyond 32 bits with RTE::OutOfRangeError and otherwise
    // call the 32-bit form, which is the one a kind overrides.
    void store(const DataObjects::Variant& object, std::uint64_t index) override;
    void store(const DataObjects::Variant& object, unsigned int index) override;
    void append(const DataObjects::Variant& object) override;
    std::unique_ptr<DataObjects::Variant> load(std::uint64_t index) const override;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(std::uint64_t index, std::uint64_t frame,
                                                         std::uint64_t plane) const override;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::BufferStructureInformation getBufferStructureInformation(std::uint64_t index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes getAttributes(std::uint64_t index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    std::uint64_t getSourceIndex(std::uint64_t index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t type) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t type) override;
    bool EnablePlaneWiseIM7StorageForWord() override;
    bool EnablePlaneWiseIM7StorageForFloat() override;
    bool supportsRemoveItem() const override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override;
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    QString GetBufferTitle(unsigned int index) const override;
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;
    // Time units when the elements carry an acquisition time series, phase units when element
    // 0 carries a phase.
    std::vector<RangeUnits> getRangeUnits() const override;
    // An index past the end answers for the last element; NaN when there is no value. Found
    // values are cached per index, and later calls answer from the cache.
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

    virtual bool GetParameter(const std::string& name, int& value) const;
    virtual bool GetParameter(const std::string& name, QString& value) const;
    virtual bool SetParameter(const std::string& name, int value);
    virtual bool SetParameter(const std::string& name, const QString& value);
    virtual bool HasParameter(const std::string& name) const;
    virtual void AddStringParameter(const std::string& name);
    virtual void AddIntParameter(const std::string& name);

protected:
    // Whether element 0 carries measured device data.
    bool hasDevDataTraces() const;
    // One trace per device channel position, fed by the channel of that position in every
    // element, each point or the channel's average placed by the element's time or phase.
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTracesFromDevData(bool averaged) const;
    void notifyDataOrSizeChanged();
    void notifyStoreBuffer(unsigned int index);

private:
    DataObjects::GlobalAndFrameAttributes GetAttributesNoThrow(unsigned int index) const;

    mutable std::map<unsigned int, double> m_timeValues;
    mutable std::map<unsigned int, double> m_phaseValues;
};

} // namespace SetApi
