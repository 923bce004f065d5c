/*
 * Implements a frame that owns a list of components, its attributes, three axis scales and an
 * optional mask. Values reach a plane by component index and z, while names are resolved through
 * an index that is built on the first lookup and dropped when positions or names change. m_mask is
 * a second pointer to a component already in the list, so code that replaces or deletes a
 * component must update it through ReplaceReferences before the delete. Size changes rebuild each
 * component's stack and set the frame's sizes last. CreateSubFrame builds a new frame through the
 * factory and copies a box into it.
 */
#include "Stratum/C_Frame.h"

#include "Keel/Exception.h"
#include "Stratum/AttributeStore.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_PlaneRGB.h"
#include "Stratum/PlaneMemory.h"

#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace BufferApi {

const std::string I_Frame::COMPONENT_MASK = "MASK";

namespace {

const char* const boundariesMessage = "One of the lower end of the boundaries is larger than the upper end.";

Mv::LinearScale PixelScale()
{
    return Mv::LinearScale(1.0, 0.0, QStringLiteral("pixel"), QString());
}

// A plane like the model (type and fill value), of the given size, every element the fill value.
I_PlaneBase* BlankPlaneLike(const I_PlaneBase& model, unsigned width, unsigned height)
{
    std::unique_ptr<I_PlaneBase> blank(model.CreateSame());
    if (const auto* rgb = dynamic_cast<const C_PlaneRGB*>(&model)) {
        auto* target = dynamic_cast<C_PlaneRGB*>(blank.get());
        target->SetFillRgb(rgb->GetFillRgb());
        target->FillRgb(rgb->GetFillRgb());
    }
    // Crop takes inclusive bounds, so a width of 640 becomes 0 to 639. Until the release below the
    // unique_ptr frees the plane if this throws.
    blank->Crop(0, int(width) - 1, 0, int(height) - 1);
    return blank.release();
}

} // namespace

// Uses the frame as the size source, so the component gets one plane for each z of the frame's
// current size. The caller owns the result.
C_Component* CreateComponent(const I_Frame* frame, E_DataType type, const std::string& name,
                             const std::vector<void*>& planeMemory)
{
    return new C_Component(name, type, frame, true, planeMemory);
}

C_Frame::C_Frame(unsigned sizeX, unsigned sizeY, unsigned sizeZ)
    : m_scaleX(PixelScale())
    , m_scaleY(PixelScale())
    , m_scaleZ(PixelScale())
    , m_sizeX(sizeX)
    , m_sizeY(sizeY)
    , m_sizeZ(sizeZ)
{
}

// Makes a deep copy: components are cloned with their data, and the name index is left to be built
// on the first lookup.
C_Frame::C_Frame(const C_Frame& other)
    : I_Frame(other)
    , m_name(other.m_name)
    , m_scaleX(other.m_scaleX)
    , m_scaleY(other.m_scaleY)
    , m_scaleZ(other.m_scaleZ)
    , m_sizeX(other.m_sizeX)
    , m_sizeY(other.m_sizeY)
    , m_sizeZ(other.m_sizeZ)
{
    try {
        Private::CopyAttributes(m_attributes, other.m_attributes);
        // With the room reserved, push_back does not reallocate, so it cannot fail and lose the
        // component just created.
        m_components.reserve(other.m_components.size());
        for (const C_Component* component : other.m_components) {
            m_components.push_back(new C_Component(*component));
            // The mask pointer must refer to this frame's own copy, so it is found again by name;
            // copying the pointer would leave it aimed at the other frame's component.
            if (!m_mask && m_components.back()->GetName() == COMPONENT_MASK)
                m_mask = m_components.back();
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the attributes and the raw
        // component pointers are released here before the exception goes on.
        Private::ClearAttributes(m_attributes);
        for (C_Component* component : m_components)
            delete component;
        throw;
    }
}

C_Frame::~C_Frame()
{
    Private::ClearAttributes(m_attributes);
    for (C_Component* component : m_components)
        delete component;
}

void C_Frame::AddAttribute(I_AttributeBase* attribute)
{
    if (!attribute)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Attribute does not exist"));
    Private::PutAttribute(m_attributes, attribute->GetName(), attribute);
}

unsigned C_Frame::AddComponent(const std::string& name, E_DataType type, const std::vector<void*>& planeMemory)
{
    // Names are the key for lookups, so a second component of the same name is refused. The check
    // comes before any plane memory is allocated.
    if (GetComponentIndex(name) != -1)
        RTE_THROW(RTE::Exception, QStringLiteral("Component already exists."));
    return AppendComponent(CreateComponent(this, type, name, planeMemory));
}

// Swaps the component for one of another type at the same position and under the same name, so the
// name index stays correct and need not be dropped. Without copyValues the new component also
// starts with the default scale.
void C_Frame::ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues)
{
    const int index = GetComponentIndex(name);
    if (index == -1)
        RTE_THROW(RTE::Exception, QStringLiteral("Component does not exist."));
    C_Component* old = m_components[std::size_t(index)];
    // The replacement is complete before the old component is touched, so a failed allocation
    // leaves the frame as it was.
    std::unique_ptr<C_Component> fresh(CreateComponent(this, type, old->GetName()));
    if (copyValues) {
        fresh->SetScale(old->GetScale());
        const unsigned planes = std::min(fresh->GetNumberOfPlanes(), old->GetNumberOfPlanes());
        for (unsigned z = 0; z < planes; ++z) {
            const I_PlaneBase* source = old->GetPlane(z);
            I_PlaneBase* target = fresh->GetPlane(z);
            // Only the common area is copied, as the old planes need not have the frame's size;
            // the values pass through double into the new type.
            const unsigned width = std::min(source->GetWidth(), target->GetWidth());
            const unsigned height = std::min(source->GetHeight(), target->GetHeight());
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    target->SetValueUnchecked(x, y, source->GetValueUnchecked(x, y));
        }
    }
    m_components[std::size_t(index)] = fresh.release();
    // The mask pointer must move to the new component before the old one is deleted, or it would
    // dangle.
    ReplaceReferences(old, m_components[std::size_t(index)]);
    delete old;
}

void C_Frame::CopyAttributes(const AttributeMap& attributes)
{
    Private::CopyAttributes(m_attributes, attributes);
}

// Copies a rectangle of one source plane to position (x, y) of plane z, for the components whose
// names exist in both frames. The corners may come in either order and are inclusive. A source
// rectangle that leaves the source copies nothing, while one that runs over this frame's edge is
// clipped.
void C_Frame::CopyArea(unsigned x, unsigned y, unsigned z, const I_Frame* source, unsigned x0, unsigned y0,
                       unsigned x1, unsigned y1, unsigned sourceZ)
{
    if (!source || x >= m_sizeX || y >= m_sizeY || z >= m_sizeZ)
        return;
    const unsigned xmin = std::min(x0, x1);
    const unsigned xmax = std::max(x0, x1);
    const unsigned ymin = std::min(y0, y1);
    const unsigned ymax = std::max(y0, y1);
    if (xmax >= source->GetSizeX() || ymax >= source->GetSizeY() || sourceZ >= source->GetSizeZ())
        return;
    // For a frame 100 wide, x = 90 and source columns 20 to 49, this is min(10, 30) = 10 columns.
    const unsigned width = std::min(m_sizeX - x, xmax - xmin + 1);
    const unsigned height = std::min(m_sizeY - y, ymax - ymin + 1);
    const unsigned count = source->GetNumberOfComponents();
    for (unsigned k = 0; k < count; ++k) {
        C_Component* target = FindComponent(source->GetComponentName(int(k)));
        if (!target)
            continue;
        const I_PlaneBase* from = source->GetPlane(int(k), sourceZ);
        I_PlaneBase* to = target->GetPlane(z);
        if (!from || !to)
            continue;
        // Planes that do not span the rectangle (such as one-row x values) take what fits.
        const unsigned w = std::min({width, to->GetWidth() > x ? to->GetWidth() - x : 0u,
                                     from->GetWidth() > xmin ? from->GetWidth() - xmin : 0u});
        const unsigned h = std::min({height, to->GetHeight() > y ? to->GetHeight() - y : 0u,
                                     from->GetHeight() > ymin ? from->GetHeight() - ymin : 0u});
        for (unsigned j = 0; j < h; ++j)
            for (unsigned i = 0; i < w; ++i)
                to->SetValueUnchecked(x + i, y + j, from->GetValueUnchecked(xmin + i, ymin + j));
    }
}

void C_Frame::CopyPlane(unsigned z, const I_Frame* source, unsigned sourceZ)
{
    // With a size of 0 the subtraction below would wrap to the largest unsigned value, so empty
    // frames end here.
    if (!source || source->GetSizeX() == 0 || source->GetSizeY() == 0)
        return;
    CopyArea(0, 0, z, source, 0, 0, source->GetSizeX() - 1, source->GetSizeY() - 1, sourceZ);
}

I_AttributePlane* C_Frame::CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                E_DataType type)
{
    return Private::CreateAttributePlane(m_attributes, name, sizeX, sizeY, type);
}

// Adds a mask with all elements set to 1, or keeps an existing one and reports success. Standard
// exceptions are turned into false.
bool C_Frame::CreateMask()
{
    try {
        if (m_mask)
            return true;
        // Every element valid: the planes are filled once, with 1, not cleared first. They
        // belong to the mask from here on, as the planes of a read.
        unsigned sizeX = 0, sizeY = 0, sizeZ = 0;
        GetSize(sizeX, sizeY, sizeZ);
        std::vector<Private::PlaneMemory> memory;
        std::vector<void*> planes;
        for (unsigned z = 0; z < sizeZ; ++z) {
            memory.emplace_back(DT_BYTE, sizeX, sizeY);
            // DT_BYTE elements take one byte each, so a plain byte fill of width times height sets
            // each element to 1.
            std::memset(memory.back().Get(), 1, std::size_t(sizeX) * sizeY);
            planes.push_back(memory.back().Get());
        }
        for (Private::PlaneMemory& plane : memory)
            plane.Release();
        if (!AddMaskComponent(planes) || !m_mask)
            return false;
        // Elements that are later reset to the fill value then count as valid; a fill value of 0
        // would read as invalid in IsValid.
        for (unsigned z = 0; z < m_mask->GetNumberOfPlanes(); ++z)
            m_mask->GetPlane(z)->SetFillValue(1.0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Registers the mask in both places that know it, the component list and m_mask. An existing mask
// is kept, and the passed planes are then not used.
bool C_Frame::AddMaskComponent(const std::vector<void*>& planeMemory)
{
    try {
        if (m_mask)
            return true;
        std::unique_ptr<C_Component> mask(CreateComponent(this, DT_BYTE, COMPONENT_MASK, planeMemory));
        mask->SetScale(Mv::LinearScale(1.0, 0.0, QStringLiteral("Valid"), QStringLiteral("Mask")));
        // The unique_ptr still owns the component while the list grows, so a failing push_back
        // frees it; ownership is released only afterwards.
        m_components.push_back(mask.get());
        m_mask = mask.release();
        IndexAppendedComponent();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void C_Frame::RemoveAttribute(const std::string& name)
{
    Private::RemoveAttribute(m_attributes, name);
}

void C_Frame::RemoveAllAttributes()
{
    Private::ClearAttributes(m_attributes);
}

void C_Frame::RemoveComponentByName(const std::string& name)
{
    const int index = GetComponentIndex(name);
    if (index == -1)
        RTE_THROW(RTE::Exception, QStringLiteral("The component was not found."));
    RemoveComponent(index);
}

void C_Frame::RemoveComponent(int index)
{
    if (index < 0 || std::size_t(index) >= m_components.size())
        RTE_THROW(RTE::Exception, QStringLiteral("The component's index was out of bounds."));
    // Protected components are refused here; the mask has its own way out through RemoveMask.
    if (!IsComponentDeletable(index))
        RTE_THROW(RTE::Exception, QStringLiteral("This component must not be deleted."));
    C_Component* component = m_components[std::size_t(index)];
    m_components.erase(m_components.begin() + index);
    // Later components move down by one, so removing index 1 of 4 turns 2 and 3 into 1 and 2, and
    // the stored positions are no longer right.
    ForgetComponentNames();
    ReplaceReferences(component, nullptr);
    delete component;
}

// Removes the mask without asking IsComponentDeletable, and does nothing to the list when there is
// none.
void C_Frame::RemoveMask()
{
    const int index = C_Frame::GetComponentIndex(COMPONENT_MASK);
    if (index >= 0) {
        C_Component* component = m_components[std::size_t(index)];
        m_components.erase(m_components.begin() + index);
        ForgetComponentNames();
        ReplaceReferences(component, nullptr);
        delete component;
    }
    // BindComponents can also bind a component whose longer name merely begins with "MASK". The
    // exact lookup above does not find that one, so it stays in the list and only stops acting as
    // the mask.
    m_mask = nullptr;
}

// Returns a new frame, owned by the caller, with the values of the box between the two corners,
// which may come in either order. The result is null when the factory's frame is not a C_Frame.
I_Frame* C_Frame::CreateSubFrame(unsigned x0, unsigned x1, unsigned y0, unsigned y1, unsigned z0, unsigned z1) const
{
    const unsigned startX = std::min(x0, x1);
    const unsigned startY = std::min(y0, y1);
    const unsigned startZ = std::min(z0, z1);
    const unsigned extentX = std::max(x0, x1) - startX + 1;
    const unsigned extentY = std::max(y0, y1) - startY + 1;
    // Both ends are inclusive: z0 = 5 and z1 = 3 give startZ = 3 and extentZ = 3.
    const unsigned extentZ = std::max(z0, z1) - startZ + 1;

    // The parameter object comes from CreateFrameParam so that it describes this frame; only the
    // three sizes are then replaced by the box.
    std::unique_ptr<C_FrameBaseParam> param(CreateFrameParam());
    param->sizeX = extentX;
    param->sizeY = extentY;
    param->sizeZ = extentZ;
    std::unique_ptr<I_Frame> created(C_FrameFactory::GetInstance()->CreateFrame(GetFrameType(), param.get()));
    auto* frame = dynamic_cast<C_Frame*>(created.get());
    if (!frame)
        return nullptr;

    // This overwrites the target's scales, so it must come before the offsets are shifted below.
    CopyPropertiesTo(frame);
    frame->CopyAttributes(m_attributes);
    Mv::LinearScale scale = frame->GetScaleX();
    // Shifting the offset keeps the scaled coordinates: with factor 0.5, offset 10 and startX 20
    // the new offset is 20, so column 0 of the new frame has the coordinate that column 20 has
    // here.
    scale.setOffset(scale.getOffset() + scale.getFactor() * startX);
    frame->SetScaleX(scale);
    scale = frame->GetScaleY();
    scale.setOffset(scale.getOffset() + scale.getFactor() * startY);
    frame->SetScaleY(scale);
    scale = frame->GetScaleZ();
    scale.setOffset(scale.getOffset() + scale.getFactor() * startZ);
    frame->SetScaleZ(scale);

    auto copyBox = [&](const C_Component& from, unsigned i, I_PlaneBase& to) {
        // A component with fewer planes than the frame gives null here, and the target plane then
        // keeps its initial content.
        const I_PlaneBase* source = from.GetPlane(startZ + i);
        if (!source)
            return;
        for (unsigned b = 0; b < extentY; ++b)
            for (unsigned a = 0; a < extentX; ++a)
                to.SetValue(a, b, source->GetValue(startX + a, startY + b));
    };

    for (std::size_t k = 0; k < m_components.size(); ++k) {
        const C_Component& component = *m_components[k];
        // The factory may have given the new frame components of its own. A protected component
        // whose position is already taken is filled in place; the rest, including a mask that the
        // new frame does not have yet, are built and appended.
        C_Component* made = frame->GetComponentAt(int(k));
        if (IsProtectedComponent(&component) && made) {
            made->SetScale(component.GetScale());
            // The 64-bit sum cannot wrap, so a box that starts near the top of the unsigned range
            // is still seen as lying past the last plane.
            for (unsigned i = 0; i < extentZ && std::uint64_t(startZ) + i < m_sizeZ; ++i)
                if (I_PlaneBase* plane = made->GetPlane(i))
                    copyBox(component, i, *plane);
            continue;
        }
        auto copy = std::make_unique<C_Component>(component.GetName(), component.GetDataType());
        copy->SetScale(component.GetScale());
        // Planes past the source's last plane stay blank, so every component keeps the box's depth.
        for (unsigned i = 0; i < extentZ; ++i) {
            I_PlaneBase* plane = CreatePlane(component.GetDataType(), extentX, extentY);
            if (!plane)
                RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));
            // The component owns the plane from here on, and the component itself is held by a
            // unique_ptr until it is appended, so an exception in the copy frees both.
            copy->AddPlane(plane);
            if (std::uint64_t(startZ) + i < m_sizeZ)
                copyBox(component, i, *plane);
        }
        frame->AppendComponent(copy.release());
    }
    // Appending does not set m_mask, so a copied mask works as one only after this call.
    frame->BindComponents();
    return created.release();
}

I_AttributeBase* C_Frame::GetAttribute(const std::string& name) const
{
    return Private::FindAttribute(m_attributes, name);
}

// Returns -1 for an unknown name. When several components share a name, the first in the list is
// found.
int C_Frame::GetComponentIndex(const std::string& name) const
{
    const auto& index = NameIndex();
    const auto found = index.find(name);
    return found == index.end() ? -1 : int(found->second);
}

I_Component* C_Frame::GetComponentByName(const std::string& name) const
{
    return FindComponent(name);
}

std::string C_Frame::GetComponentName(int index) const
{
    const C_Component* component = GetComponentAt(index);
    return component ? component->GetName() : std::string();
}

// A missing component or plane reads as 0.0, so the result alone does not tell a missing element
// from a stored zero.
double C_Frame::GetValue(int component, unsigned x, unsigned y, unsigned z) const
{
    const I_PlaneBase* plane = GetPlane(component, z);
    return plane ? plane->GetValue(x, y) : 0.0;
}

I_PlaneBase* C_Frame::GetPlane(int component, unsigned z) const
{
    const C_Component* found = GetComponentAt(component);
    return found ? found->GetPlane(z) : nullptr;
}

// There is no scale to refer to for a bad index, so this throws where GetPlane and GetValue answer
// with null or 0.0.
const Mv::LinearScale& C_Frame::GetComponentScale(int component) const
{
    const C_Component* found = GetComponentAt(component);
    if (!found) {
        QString message;
        QTextStream(&message) << "Could not find component with index " << component << " in frame!";
        RTE_THROW(RTE::VerificationFailed, message);
    }
    return found->GetScale();
}

E_DataType C_Frame::GetComponentDataType(int component) const
{
    const C_Component* found = GetComponentAt(component);
    if (!found) {
        QString message;
        QTextStream(&message) << "Could not find component with index " << component << " in frame!";
        RTE_THROW(RTE::VerificationFailed, message);
    }
    return found->GetDataType();
}

// Without a mask each position counts as valid, even one outside the frame. With a mask, a z
// beyond its planes is invalid.
bool C_Frame::IsValid(unsigned x, unsigned y, unsigned z) const
{
    if (!m_mask)
        return true;
    const I_PlaneBase* plane = m_mask->GetPlane(z);
    return plane && plane->GetValueAsInt(x, y) != 0;
}

const Mv::LinearScale& C_Frame::GetScaleI() const
{
    // A function-local static gives the returned reference a lifetime beyond the call; frames
    // using this version share it.
    static const Mv::LinearScale defaultScale;
    return defaultScale;
}

void C_Frame::GetSize(unsigned& x, unsigned& y, unsigned& z) const
{
    x = m_sizeX;
    y = m_sizeY;
    z = m_sizeZ;
}

// Sets the frame to the inclusive box, which may reach outside the present one: x0 = -2 and x1 = 7
// give a width of 10. Kept planes are cropped, and z positions without a plane get blank ones.
void C_Frame::Crop(int x0, int x1, int y0, int y1, int z0, int z1)
{
    if (m_sizeZ == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Resize was called while the frame has no planes."));
    if (x0 > x1 || y0 > y1 || z0 > z1)
        RTE_THROW(RTE::Exception, QString::fromLatin1(boundariesMessage));
    // The range from the lowest to the highest int holds 4294967296 values, one more than a 32-bit
    // unsigned can store, so the extents are computed in 64 bits and checked before they are
    // narrowed.
    const std::int64_t width = std::int64_t(x1) - x0 + 1;
    const std::int64_t height = std::int64_t(y1) - y0 + 1;
    const std::int64_t depth = std::int64_t(z1) - z0 + 1;
    if (width > std::numeric_limits<unsigned>::max() || height > std::numeric_limits<unsigned>::max()
        || depth > std::numeric_limits<unsigned>::max())
        RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));

    // Kept planes are cropped in place, so plane objects that callers hold stay valid.
    for (C_Component* component : m_components) {
        // This copy of the shared pointers keeps the old planes alive, including the model for
        // blank ones, until the new stack is in place.
        const std::vector<std::shared_ptr<I_PlaneBase>> planes = component->GetPlanes();
        std::vector<std::shared_ptr<I_PlaneBase>> stack;
        stack.reserve(std::size_t(depth));
        for (std::int64_t z = z0; z <= z1; ++z) {
            // With 3 planes, z0 = -1 and z1 = 3 give a stack of blank, 0, 1, 2, blank. A component
            // without planes has no model to copy from and stays empty.
            if (z >= 0 && z < std::int64_t(planes.size())) {
                planes[std::size_t(z)]->Crop(x0, x1, y0, y1);
                stack.push_back(planes[std::size_t(z)]);
            } else if (!planes.empty()) {
                stack.emplace_back(BlankPlaneLike(*planes.front(), unsigned(width), unsigned(height)));
            }
        }
        component->SwapPlanes(stack);
    }
    m_sizeX = unsigned(width);
    m_sizeY = unsigned(height);
    m_sizeZ = unsigned(depth);
}

// Resizes from the origin, keeping the first planes. The same size returns at once, even for a
// frame that the checks below would refuse.
void C_Frame::SetSize(unsigned x, unsigned y, unsigned z)
{
    if (x == m_sizeX && y == m_sizeY && z == m_sizeZ)
        return;
    // Every refusal comes before the first change.
    if (z == 0 || std::any_of(m_components.begin(), m_components.end(),
                              [](const C_Component* c) { return c->GetNumberOfPlanes() == 0; }))
        RTE_THROW(RTE::Exception, QStringLiteral("There are no planes in this frame."));
    if (x == 0 || y == 0)
        RTE_THROW(RTE::Exception, QString::fromLatin1(boundariesMessage));
    // Crop takes int bounds, so larger sizes could not be passed on.
    if (x > unsigned(std::numeric_limits<int>::max()) || y > unsigned(std::numeric_limits<int>::max()))
        RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));

    for (C_Component* component : m_components) {
        std::vector<std::shared_ptr<I_PlaneBase>> stack = component->GetPlanes();
        // Surplus planes leave the stack before the crop, so no work is spent on them.
        if (stack.size() > z)
            stack.resize(z);
        for (const auto& plane : stack)
            plane->Crop(0, int(x) - 1, 0, int(y) - 1);
        // This has to follow the crop, because CreateSame then starts from a first plane that
        // already has the new size. Going from 2 planes to 4 adds two.
        while (stack.size() < z)
            stack.emplace_back(stack.front()->CreateSame());
        component->SwapPlanes(stack);
    }
    m_sizeX = x;
    m_sizeY = y;
    m_sizeZ = z;
}

void C_Frame::SetSizeLike(const I_Frame* other)
{
    if (!other)
        return;
    unsigned x = 0;
    unsigned y = 0;
    unsigned z = 0;
    other->GetSize(x, y, z);
    SetSize(x, y, z);
}

I_AttributeBase* C_Frame::CreateAttribute(const std::string& name, E_AttributeType type)
{
    return Private::CreateAttribute(m_attributes, name, type);
}

// An unknown index and the mask are passed over silently; renaming the mask would break the
// lookups for COMPONENT_MASK.
void C_Frame::RenameComponent(int index, const std::string& name)
{
    C_Component* component = GetComponentAt(index);
    if (component && !IsProtectedComponentIndex(index)) {
        component->SetName(name);
        ForgetComponentNames();
    }
}

void C_Frame::SetValue(int component, unsigned x, unsigned y, unsigned z, double value)
{
    if (I_PlaneBase* plane = GetPlane(component, z))
        plane->SetValue(x, y, value);
}

void C_Frame::SetComponentScale(int component, const Mv::LinearScale& scale)
{
    if (C_Component* found = GetComponentAt(component))
        found->SetScale(scale);
}

void C_Frame::SetValid(unsigned x, unsigned y, unsigned z, bool valid)
{
    // Reading validity works without a mask, but writing needs somewhere to store it, so
    // CreateMask must come first.
    if (!m_mask)
        RTE_THROW(RTE::Exception, QStringLiteral("The mask component was not created yet."));
    if (I_PlaneBase* plane = m_mask->GetPlane(z))
        plane->SetValueFromInt(x, y, valid ? 1 : 0);
}

// Copies the scales of the frame only; the value scales of the single components stay as they are.
void C_Frame::CopyScales(const I_Frame* source)
{
    if (!source)
        return;
    SetScaleI(source->GetScaleI());
    SetScaleX(source->GetScaleX());
    SetScaleY(source->GetScaleY());
    SetScaleZ(source->GetScaleZ());
}

// Compares the make-up of two frames: name, sizes, attributes, axis scales and components in list
// order. Through C_Component::IsEqual neither element values nor component scales count, so frames
// with different data can be equal.
bool C_Frame::IsEqual(const I_Frame* other) const
{
    // The cast gives null both for a null argument and for a frame that is no C_Frame, so one test
    // covers both.
    const auto* frame = dynamic_cast<const C_Frame*>(other);
    if (!frame)
        return false;
    if (m_name != frame->m_name || m_sizeX != frame->m_sizeX || m_sizeY != frame->m_sizeY
        || m_sizeZ != frame->m_sizeZ)
        return false;
    if (!AreAttributeMapsEqual(m_attributes, frame->m_attributes))
        return false;
    if (m_scaleX != frame->m_scaleX || m_scaleY != frame->m_scaleY || m_scaleZ != frame->m_scaleZ)
        return false;
    if (m_components.size() != frame->m_components.size())
        return false;
    for (std::size_t i = 0; i < m_components.size(); ++i)
        if (!m_components[i]->IsEqual(frame->m_components[i]))
            return false;
    return true;
}

C_FrameBaseParam* C_Frame::CreateFrameParam() const
{
    return new C_FrameBaseParam(m_sizeX, m_sizeY, m_sizeZ);
}

// Hands over the name and the axis scales only; sizes, attributes and components are left to the
// caller, as in CreateSubFrame.
void C_Frame::CopyPropertiesTo(C_Frame* target) const
{
    if (target != this)
        target->m_name = m_name;
    target->m_scaleX = m_scaleX;
    target->m_scaleY = m_scaleY;
    target->m_scaleZ = m_scaleZ;
}

void C_Frame::BindComponents()
{
    for (C_Component* component : m_components)
        if (component->GetName().rfind(COMPONENT_MASK, 0) == 0)
            m_mask = component;
}

bool C_Frame::IsProtectedComponent(const C_Component* component) const
{
    return component && component == m_mask;
}

bool C_Frame::IsProtectedComponentIndex(int index) const
{
    // Compares by name, unlike IsProtectedComponent, which compares with m_mask. Without a
    // component of that name the lookup gives -1, which equals no real position.
    return index == C_Frame::GetComponentIndex(COMPONENT_MASK);
}

C_Component* C_Frame::FindComponent(const std::string& name) const
{
    // The qualified call skips any override, so the index fits this class's own list. An unknown
    // name gives -1, which GetComponentAt turns into null.
    return GetComponentAt(C_Frame::GetComponentIndex(name));
}

C_Component* C_Frame::GetComponentAt(int index) const
{
    if (index < 0 || std::size_t(index) >= m_components.size())
        return nullptr;
    return m_components[std::size_t(index)];
}

// Takes ownership and returns the new position. Duplicate names are not checked here, and m_mask
// is not set even for a component named "MASK".
unsigned C_Frame::AppendComponent(C_Component* component)
{
    m_components.push_back(component);
    IndexAppendedComponent();
    return unsigned(m_components.size() - 1);
}

const std::unordered_map<std::string, std::size_t>& C_Frame::NameIndex() const
{
    // An empty index beside a non-empty list means it was dropped or never built. It is filled
    // here, so even a const lookup can write m_nameIndex; emplace keeps the first position for a
    // repeated name.
    if (m_nameIndex.empty() && !m_components.empty()) {
        m_nameIndex.clear();
        for (std::size_t i = 0; i < m_components.size(); ++i)
            m_nameIndex.emplace(m_components[i]->GetName(), i);
    }
    return m_nameIndex;
}

void C_Frame::IndexAppendedComponent()
{
    // Only an index that was complete before the append is extended; an empty one is built on the next lookup.
    if (!m_nameIndex.empty())
        m_nameIndex.emplace(m_components.back()->GetName(), m_components.size() - 1);
}

// Call this before deleting a component: a null replacement clears the mask, and a component that
// is not the mask changes nothing.
void C_Frame::ReplaceReferences(const C_Component* old, C_Component* replacement)
{
    if (m_mask == old)
        m_mask = replacement;
}

} // namespace BufferApi
