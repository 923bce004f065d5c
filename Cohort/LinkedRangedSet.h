#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/I_Set.h"

#include "Keel/IndexRange.h"

#include <memory>

namespace SetApi {

// A set of its own name and ".set" file that shows every Increment-th element of another set,
// the linked set, from Start to End. It stores no data: reads go to the linked set with the
// index mapped, changes are refused with "Can't modify the linked set.". An Increment of 0
// passes every index through. The ".set" file holds the linked set's path relative to the set's
// folder ("SetLinkedPath") and the range as a settings document ("SetLinkedRange").
class LinkedRangedSet : public I_Set
{
public:
    // RTE::VerificationFailed "Linked set doesn't exist or is closed." without an open linked
    // set; RTE::FileWriteError when the ".set" file cannot be written.
    static std::unique_ptr<LinkedRangedSet> create(const QString& path, const QString& title,
                                                   std::shared_ptr<I_Set> linked, RTE::IndexRange range);
    // Opens the linked set through the set factory; a linked set that cannot be opened is the
    // factory's null set, and this set is then not open.
    static std::unique_ptr<LinkedRangedSet> open(const QString& path);
    // Whether the parameters name a linked set.
    static bool hasParameter(const C_DataSetParameter& parameters);

    LinkedRangedSet(const LinkedRangedSet&) = delete;
    LinkedRangedSet& operator=(const LinkedRangedSet&) = delete;
    // Gives back its share of the linked set, which others may still hold open.
    ~LinkedRangedSet() override;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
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
    void Close() override;
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;
    std::vector<RangeUnits> getRangeUnits() const override;
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    // The linked set's index mapped back into the range, clamped to its elements.
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

private:
    LinkedRangedSet(const QString& path, std::shared_ptr<I_Set> linked, RTE::IndexRange range);

    bool IsRanged() const;
    // Whether the index lies outside an active range, where reads answer empty.
    bool IsOutside(std::uint64_t index) const;
    // The linked set's index of an index inside the range; any index without a range.
    unsigned int Linked(std::uint64_t index) const;

    QString m_path;
    C_DataSetParameter m_parameters;
    std::shared_ptr<I_Set> m_linked;
    RTE::IndexRange m_range;
};

namespace Private {

// The range of a "SetLinkedRange" text: Start 0, End 0, Increment 1 unless the text is a
// settings document of class "IndexRange".
RTE::IndexRange ReadLinkedRange(const QString& text);

} // namespace Private

} // namespace SetApi
