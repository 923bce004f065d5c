/*
 * Implements two set types that delegate their content to a sub-set in their own folder. Emptiness
 * and size are asked of that sub-set, which the set factory opens by path. The two concrete
 * classes differ only in their type identifier. Their static create and open functions share the
 * templates below, and the register functions hand these to the factory, which must happen before
 * it can produce either type by identifier.
 */
#include "Cohort/PODSetBase.h"

#include "Cohort/C_SetFactory.h"

#include "Tessera/SetTypeIds.h"

#include <QDir>

namespace SetApi {

namespace {

// The identifier passed here should be the constant that Set::GetTypeIdentifier returns, so that
// creation and later queries agree on the type. If CreateSet throws, the unique_ptr releases the
// half-built set.
template <class Set>
std::unique_ptr<I_Set> createPODSet(const QString& path, const QString& title, const QString& identifier)
{
    auto set = std::make_unique<Set>();
    set->CreateSet(path, title, identifier);
    return set;
}

// Takes no identifier: the choice of Set alone fixes the type that the opened object reports.
template <class Set>
std::unique_ptr<I_Set> openPODSet(const QString& path)
{
    auto set = std::make_unique<Set>();
    set->OpenSet(path);
    return set;
}

} // namespace

// Part of the folder layout: eigenmodes() appends it to the set path, so changing it leaves
// existing sets without their content.
const QString PODSetBase::EigenmodesName = QStringLiteral("spatial eigenmodes");

PODSetBase::PODSetBase() = default;
PODSetBase::PODSetBase(const PODSetBase& other) = default;
PODSetBase::PODSetBase(PODSetBase&& other) noexcept = default;
PODSetBase& PODSetBase::operator=(const PODSetBase& other) = default;
PODSetBase& PODSetBase::operator=(PODSetBase&& other) noexcept = default;
PODSetBase::~PODSetBase() = default;

// For a set at "/data/run/POD" this opens "/data/run/POD/spatial eigenmodes".
std::shared_ptr<I_Set> PODSetBase::eigenmodes() const
{
    return C_SetFactory::Instance().Open(GetPath() + QDir::separator() + EigenmodesName, true);
}

bool PODSetBase::isEmpty() const
{
    return eigenmodes()->isEmpty();
}

unsigned int PODSetBase::getSize() const
{
    return eigenmodes()->getSize();
}

// Works on the path alone, without opening a set: "/data/run/POD" gives "/data/run". QDir::cdUp
// leaves the folder unchanged when it fails.
QString PODSetBase::GetSourceSet() const
{
    QDir folder(GetPath());
    folder.cdUp();
    return folder.absolutePath();
}

PODImageSet::PODImageSet() = default;
PODImageSet::PODImageSet(const PODImageSet& other) = default;
PODImageSet::PODImageSet(PODImageSet&& other) noexcept = default;
PODImageSet& PODImageSet::operator=(const PODImageSet& other) = default;
PODImageSet& PODImageSet::operator=(PODImageSet&& other) noexcept = default;
PODImageSet::~PODImageSet() = default;

QString PODImageSet::GetTypeIdentifier() const
{
    return DataObjects::SetTypeIds::PODImage;
}

std::unique_ptr<I_Set> PODImageSet::factoryCreate(const QString& path, const QString& title)
{
    return createPODSet<PODImageSet>(path, title, DataObjects::SetTypeIds::PODImage);
}

std::unique_ptr<I_Set> PODImageSet::factoryOpen(const QString& path)
{
    return openPODSet<PODImageSet>(path);
}

PODVectorSet::PODVectorSet() = default;
PODVectorSet::PODVectorSet(const PODVectorSet& other) = default;
PODVectorSet::PODVectorSet(PODVectorSet&& other) noexcept = default;
PODVectorSet& PODVectorSet::operator=(const PODVectorSet& other) = default;
PODVectorSet& PODVectorSet::operator=(PODVectorSet&& other) noexcept = default;
PODVectorSet::~PODVectorSet() = default;

QString PODVectorSet::GetTypeIdentifier() const
{
    return DataObjects::SetTypeIds::PODVector;
}

std::unique_ptr<I_Set> PODVectorSet::factoryCreate(const QString& path, const QString& title)
{
    return createPODSet<PODVectorSet>(path, title, DataObjects::SetTypeIds::PODVector);
}

std::unique_ptr<I_Set> PODVectorSet::factoryOpen(const QString& path)
{
    return openPODSet<PODVectorSet>(path);
}

namespace Private {

void registerPODImageSet()
{
    // The lambda accepts the set type the factory passes and drops it, since creation here doesn't
    // depend on it.
    C_SetFactory::Instance().registerIdentifier(
        DataObjects::SetTypeIds::PODImage, &PODImageSet::factoryCreate, &PODImageSet::factoryOpen,
        [](const QString& path, const QString& title, I_Set::E_SetType) { return PODImageSet::factoryCreate(path, title); });
}

void registerPODVectorSet()
{
    C_SetFactory::Instance().registerIdentifier(
        DataObjects::SetTypeIds::PODVector, &PODVectorSet::factoryCreate, &PODVectorSet::factoryOpen,
        [](const QString& path, const QString& title, I_Set::E_SetType) { return PODVectorSet::factoryCreate(path, title); });
}

} // namespace Private

} // namespace SetApi
