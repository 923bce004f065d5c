#pragma once

#include "Cohort/I_Set.h"

#include <cstdint>
#include <memory>

namespace SetApi {

// A window onto another set from a fixed element on: element i of the view is element
// i + offset of the wrapped set, and appends fill the wrapped set's elements from the offset
// on. Everything that does not name one element is the wrapped set's own answer, so size,
// emptiness and path are those of the whole wrapped set. Copies share the wrapped set and
// count their appends on their own from the moment of copying.
class ResultSetWithOffset : public I_Set
{
public:
    ResultSetWithOffset(std::shared_ptr<I_Set> set, unsigned int offset);
    ResultSetWithOffset(const ResultSetWithOffset& other) = default;
    ResultSetWithOffset(ResultSetWithOffset&& other) noexcept = default;
    ResultSetWithOffset& operator=(const ResultSetWithOffset& other) = default;
    ResultSetWithOffset& operator=(ResultSetWithOffset&& other) noexcept = default;
    ~ResultSetWithOffset() override;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    // The 64-bit index forms refuse an index beyond 32 bits and otherwise shift as the
    // 32-bit forms do.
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
    // Both bounds are shifted.
    void removeItemRange(unsigned int first, unsigned int last) override;
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override;
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    void writeSettings(E_SettingsType type, const Storage::Settings& settings, const QString& context,
                       bool overwrite) override;
    std::unique_ptr<Storage::Settings> readSettings(E_SettingsType type, const QString& context) const override;
    bool hasSettings(E_SettingsType type, const QString& context) const override;
    QString GetBufferTitle(unsigned int index) const override;
    void Close() override;
    // A view names no files and no range axis of its own.
    bool HasExternalDataFiles() const override;
    std::vector<QFileInfo> GetExternalDataFiles() const override;
    std::vector<RangeUnits> getRangeUnits() const override;
    // Always NaN.
    double mapToValue(unsigned int index, const RangeUnits& units) const override;
    // 0; an empty wrapped set is refused with RTE::VerificationFailed.
    unsigned int mapToIndex(double value, const RangeUnits& units) const override;

private:
    // The wrapped set's element behind a view index; one beyond 32 bits is refused with
    // RTE::OutOfRangeError rather than wrapped round onto an element near the start.
    unsigned int Shifted(unsigned int index) const;

    std::shared_ptr<I_Set> m_set;
    unsigned int m_offset;
    // The wrapped set's element that the next append writes; held wider than an index, so
    // that an append past the last 32-bit element is refused instead of wrapping round.
    std::uint64_t m_appendIndex;
};

} // namespace SetApi
