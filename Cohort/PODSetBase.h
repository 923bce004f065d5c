#pragma once

#include "Cohort/GenericSet.h"

#include <memory>

namespace SetApi {

// A set folder holding the result of a proper orthogonal decomposition: it stores nothing
// itself, its content is the sub-set "spatial eigenmodes" in its folder, and its source set is
// the folder that holds it.
class PODSetBase : public GenericSet
{
public:
    static const QString EigenmodesName;

    PODSetBase();
    PODSetBase(const PODSetBase& other);
    PODSetBase(PODSetBase&& other) noexcept;
    PODSetBase& operator=(const PODSetBase& other);
    PODSetBase& operator=(PODSetBase&& other) noexcept;
    ~PODSetBase() override;

    // Those of the eigenmode sub-set, opened through the set factory (cached).
    bool isEmpty() const override;
    unsigned int getSize() const override;
    // The absolute path of the folder above the set; of the set folder when there is none.
    QString GetSourceSet() const override;

private:
    std::shared_ptr<I_Set> eigenmodes() const;
};

// The decomposition of images, "PODImage" whatever its ".set" file says.
class PODImageSet : public PODSetBase
{
public:
    PODImageSet();
    PODImageSet(const PODImageSet& other);
    PODImageSet(PODImageSet&& other) noexcept;
    PODImageSet& operator=(const PODImageSet& other);
    PODImageSet& operator=(PODImageSet&& other) noexcept;
    ~PODImageSet() override;

    QString GetTypeIdentifier() const override;

    static std::unique_ptr<I_Set> factoryCreate(const QString& path, const QString& title);
    static std::unique_ptr<I_Set> factoryOpen(const QString& path);
};

// The decomposition of vector fields, "PODVector" whatever its ".set" file says.
class PODVectorSet : public PODSetBase
{
public:
    PODVectorSet();
    PODVectorSet(const PODVectorSet& other);
    PODVectorSet(PODVectorSet&& other) noexcept;
    PODVectorSet& operator=(const PODVectorSet& other);
    PODVectorSet& operator=(PODVectorSet&& other) noexcept;
    ~PODVectorSet() override;

    QString GetTypeIdentifier() const override;

    static std::unique_ptr<I_Set> factoryCreate(const QString& path, const QString& title);
    static std::unique_ptr<I_Set> factoryOpen(const QString& path);
};

namespace Private {

void registerPODImageSet();
void registerPODVectorSet();

} // namespace Private

} // namespace SetApi
