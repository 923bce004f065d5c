/*
 * Declares the contract by which callers fill, read and describe a set without knowing how it is
 * stored. Elements go in and out either as an I_Buffer or as a Variant, and the queries on size,
 * source, type and range units describe the same indices. Apart from the destructor and the three
 * settings calls the operations are pure virtual, so a wrapper has to decide for each one whether
 * to answer itself or pass it on.
 */
#pragma once

#include "Cohort/AdditionalSettings.h"
#include "Cohort/RangeUnits.h"
#include "Cohort/RangeUnitsNames.h"

#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/Variant.h"

#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {
// Named here only through pointers, so a forward declaration is enough and users of this header
// are spared the full type.
class I_Trace;
}

namespace RTE::Parameter {
class C_Tree;
}

namespace Storage {
// Code that lets the unique_ptr from readSettings go out of scope needs the full definition,
// because deleting an incomplete type does not compile there.
class Settings;
}

namespace SetApi {

// An ordered collection of elements, each readable and writable as a buffer or as a data
// object, addressed by a zero-based 32-bit index (six operations also take 64-bit indices).
// The operations are declared in their fixed slot order.
class I_Set
{
public:
    // The old-style kind of a set, used as a set of bits and stored under "SetType".
    enum E_SetType : int {
        // Has no bit set, so a test with & can never find it; compare with == instead.
        SET_TYPE_NONE = 0x0,
        SET_TYPE_IMAGE = 0x100,
        SET_TYPE_VECTOR = 0x200,
        SET_TYPE_PLOT = 0x400,
        SET_TYPE_RECORDING = 0x1000,
        // The image and recording bits together, 0x100 | 0x1000, so a test for either bit alone
        // matches too. Compare the whole value when only image recordings are meant.
        SET_TYPE_IMAGE_RECORDING = 0x1100,
        SET_TYPE_PROPERTIES = 0x2000,
        SET_TYPE_FOLDER = 0x4000,
        SET_TYPE_OTHER = 0x8000,
        SET_TYPE_CALIBRATION = 0x20000,
        SET_TYPE_HYPERSAMPLING = 0x800000,
        SET_TYPE_SPRAY_QC = 0x8000000,
    };

    I_Set() = default;
    I_Set(const I_Set&) = default;
    I_Set& operator=(const I_Set&) = default;
    // Virtual because sets are owned and destroyed through pointers to this interface.
    virtual ~I_Set();

    virtual QString GetTypeIdentifier() const = 0;
    virtual QString GetPath() const = 0;
    virtual QString GetTitle() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) = 0;
    virtual void AppendBuffer(const BufferApi::I_Buffer* buffer) = 0;
    // The caller owns the result. An implementation may return null for an index it does not have,
    // as LinkedRangedSet does, or throw when it cannot read at all.
    virtual std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const = 0;
    // The overloads differ only in the width of the index, so a plain int such as the literal 0 is
    // ambiguous; pass a typed index, for example 0u or std::uint64_t{0}.
    virtual void store(const DataObjects::Variant& object, std::uint64_t index) = 0;
    virtual void store(const DataObjects::Variant& object, unsigned int index) = 0;
    virtual void append(const DataObjects::Variant& object) = 0;
    virtual std::unique_ptr<DataObjects::Variant> load(std::uint64_t index) const = 0;
    virtual std::unique_ptr<DataObjects::Variant> load(unsigned int index) const = 0;
    // All three numbers should have the same type: mixing 32-bit and 64-bit arguments leaves
    // neither overload the better match.
    virtual std::unique_ptr<DataObjects::ImageVariant> loadPlane(std::uint64_t index, std::uint64_t frame,
                                                                 std::uint64_t plane) const = 0;
    virtual std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                                 unsigned int plane) const = 0;
    virtual DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const = 0;
    // Differs from the 32-bit form by the case of its first letter as well as by the index type,
    // so mark implementations override to have a mix-up caught when compiling.
    virtual DataObjects::BufferStructureInformation getBufferStructureInformation(std::uint64_t index) const = 0;
    virtual DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const = 0;
    virtual DataObjects::GlobalAndFrameAttributes getAttributes(std::uint64_t index) const = 0;
    virtual bool isEmpty() const = 0;
    virtual unsigned int getSize() const = 0;
    // Look at count first: an empty set has no lowest or highest element, and the bounds alone do
    // not show that.
    virtual void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const = 0;
    virtual void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) = 0;
    virtual void SetSourceName(const QString& name) = 0;
    virtual QString GetSourceSet() const = 0;
    virtual unsigned int GetSourceIndex(unsigned int index) const = 0;
    virtual std::uint64_t getSourceIndex(std::uint64_t index) const = 0;
    virtual E_SetType GetSetType() const = 0;
    virtual void updateSize() = 0;
    virtual bool WriteSetFile() = 0;
    virtual bool IsVirtualDataSet() const = 0;
    virtual bool SetPackTypeWord(BufferApi::BufferPackType_t type) = 0;
    virtual bool SetPackTypeFloat(BufferApi::BufferPackType_t type) = 0;
    virtual bool EnablePlaneWiseIM7StorageForWord() = 0;
    virtual bool EnablePlaneWiseIM7StorageForFloat() = 0;
    virtual bool supportsRemoveItem() const = 0;
    virtual void removeItem(unsigned int index) = 0;
    virtual void removeItemRange(unsigned int first, unsigned int last) = 0;
    virtual std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() = 0;
    virtual bool hasTraces() const = 0;
    virtual std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const = 0;
    // The per-set settings files in the set's folder (its path).
    virtual void writeSettings(E_SettingsType type, const Storage::Settings& settings, const QString& context,
                               bool overwrite);
    virtual std::unique_ptr<Storage::Settings> readSettings(E_SettingsType type, const QString& context) const;
    virtual bool hasSettings(E_SettingsType type, const QString& context) const;
    virtual QString GetBufferTitle(unsigned int index) const = 0;
    virtual void Close() = 0;
    virtual bool HasExternalDataFiles() const = 0;
    virtual std::vector<QFileInfo> GetExternalDataFiles() const = 0;
    virtual std::vector<RangeUnits> getRangeUnits() const = 0;
    // A set that renumbers the elements of another has to translate the index here and, the
    // opposite way, in mapToIndex, or the two stop matching.
    virtual double mapToValue(unsigned int index, const RangeUnits& units) const = 0;
    virtual unsigned int mapToIndex(double value, const RangeUnits& units) const = 0;
};

} // namespace SetApi
