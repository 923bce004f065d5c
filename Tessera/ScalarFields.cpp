/*
 * Keeps named scalar fields of mixed pixel types for one image size. Fields are held by shared
 * pointers in a map, so a pointer handed out stays usable after its entry is removed, renamed or
 * replaced. The Add overloads check an incoming field against the common size or create one of
 * that size, and store it through the map's operator[], which refuses empty names. Copying
 * duplicates the fields, while moving passes the same field objects on and leaves the source
 * empty. The typed getters build on the untyped ones and add a type check.
 */
#include "Tessera/ScalarFields.h"

#include "Tessera/ConvertValues.h"
#include "Tessera/ElementMemory.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"

#include "Keel/Exception.h"

#include <utility>

namespace DataObjects {

namespace {

void VerifyName(const QString& name)
{
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Empty scalar field names are not allowed."));
}

QString NotExisting(const QString& name)
{
    return QStringLiteral("Scalar field '") + name + QStringLiteral("' is not existing.");
}

} // namespace

// Rejects an empty name before the base map can insert anything. A missing name still gets an
// entry with a null pointer, so callers here assign a field to the result at once.
ScalarFieldMap::mapped_type& ScalarFieldMap::operator[](const QString& name)
{
    VerifyName(name);
    return std::map<QString, std::shared_ptr<ScalarFieldVariant>>::operator[](name);
}

ScalarFields::ScalarFields(const Math::Size2T<unsigned int>& size) : m_size(size)
{
}

ScalarFields::ScalarFields(unsigned int width, unsigned int height) : m_size(width, height)
{
}

ScalarFields::ScalarFields(const ScalarFields& other)
{
    ScalarFields::operator=(other);
}

ScalarFields::ScalarFields(ScalarFields&& other)
{
    MoveFrom(std::move(other));
}

ScalarFields& ScalarFields::operator=(ScalarFields&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

void ScalarFields::MoveFrom(ScalarFields&& other)
{
    if (this != &other)
        MoveIn(other);
}

// Takes the pointers and the size before clearing the source, as both are reset there. The local
// map keeps the field objects alive through the clear, so pointers held elsewhere still refer to
// the fields now stored here.
void ScalarFields::MoveIn(ScalarFields& other)
{
    ScalarFieldMap fields = other.FieldsToMove();
    const Math::Size2T<unsigned int> size = other.GetSizeOfScalarFields();
    // A refused clear leaves both containers as they were.
    other.Clear();
    other.m_size = Math::Size2T<unsigned int>();
    m_size = size;
    m_fields = std::move(fields);
}

ScalarFieldMap ScalarFields::FieldsToMove() const
{
    return m_fields;
}

ScalarFields::~ScalarFields() = default;

ScalarFields& ScalarFields::operator=(const ScalarFields& other)
{
    // Self-assignment must stop here, since the clear below would drop the very fields to be
    // copied.
    if (this == &other)
        return *this;
    Clear();
    // The size is set before the loop because Add checks each field against it.
    m_size = other.m_size;
    for (const QString& name : other.GetNames())
        Add(name, *other.Get(name));
    return *this;
}

void ScalarFields::DeepCopyFrom(const ScalarFields& other)
{
    *this = other;
}

unsigned int ScalarFields::size() const
{
    return static_cast<unsigned int>(m_fields.size());
}

bool ScalarFields::empty() const
{
    return size() == 0;
}

std::shared_ptr<ScalarFieldVariant> ScalarFields::operator[](const QString& name)
{
    // at() throws for a missing name, whereas the map's operator[] would insert a null field.
    return m_fields.at(name);
}

std::shared_ptr<const ScalarFieldVariant> ScalarFields::operator[](const QString& name) const
{
    return m_fields.at(name);
}

ScalarFieldMap::const_iterator ScalarFields::begin() const
{
    return m_fields.begin();
}

ScalarFieldMap::iterator ScalarFields::begin()
{
    return m_fields.begin();
}

ScalarFieldMap::const_iterator ScalarFields::end() const
{
    return m_fields.end();
}

ScalarFieldMap::iterator ScalarFields::end()
{
    return m_fields.end();
}

Math::Size2T<unsigned int> ScalarFields::GetSizeOfScalarFields() const
{
    return m_size;
}

unsigned int ScalarFields::GetCount() const
{
    return static_cast<unsigned int>(m_fields.size());
}

bool ScalarFields::Contains(const QString& name) const
{
    return m_fields.find(name) != m_fields.end();
}

std::shared_ptr<ScalarFieldVariant> ScalarFields::Get(const QString& name)
{
    const auto found = m_fields.find(name);
    RTE_VERIFY(found != m_fields.end(), NotExisting(name));
    return found->second;
}

std::shared_ptr<const ScalarFieldVariant> ScalarFields::Get(const QString& name) const
{
    const auto found = m_fields.find(name);
    RTE_VERIFY(found != m_fields.end(), NotExisting(name));
    return found->second;
}

void ScalarFields::VerifySize(const ScalarFieldVariant& field) const
{
    VerifySize(Math::Size2T<unsigned int>(field.GetWidth(), field.GetHeight()));
}

// Both dimensions must match, not just the pixel count: a 3 x 4 field is refused in a 4 x 3
// container.
void ScalarFields::VerifySize(const Math::Size2T<unsigned int>& size) const
{
    RTE_VERIFY(size.width == m_size.width && size.height == m_size.height,
               QStringLiteral("Source scalar field has wrong size."));
}

std::shared_ptr<ScalarFieldVariant> ScalarFields::Add(const QString& name, ScalarFieldVariant&& field)
{
    return Private::DispatchPixelType(
        field.GetDataType(), QStringLiteral("Unsupported scalar field type"),
        [&](auto type) -> std::shared_ptr<ScalarFieldVariant> {
            using T = typename decltype(type)::type;
            // Every check before the move, so that a refusal leaves the field its data.
            VerifySize(field);
            VerifyName(name);
            // The new field is typed by the dispatch, and the rvalue cast lets it take over the
            // source's contents.
            auto added = std::make_shared<ScalarField<T>>(CastScalarFieldTo<T>(std::move(field)));
            m_fields[name] = added;
            return added;
        });
}

// Adds a field of the container's size from a raw block, or a zeroed one when data is null. A
// block must hold width times height elements of the given type, for example 12 floats for 4 x 3,
// and the caller must not use it as its own afterwards.
std::shared_ptr<ScalarFieldVariant> ScalarFields::Add(BufferApi::E_DataType type, const QString& name, void* data)
{
    return Private::DispatchPixelType(
        type, QStringLiteral("Unsupported scalar data type"), [&](auto tag) -> std::shared_ptr<ScalarFieldVariant> {
            using T = typename decltype(tag)::type;
            RTE_VERIFY(!name.isEmpty(), QStringLiteral("empty scalar field name is not allowed."));
            T* values = static_cast<T*>(data);
            const auto found = m_fields.find(name);
            if (found != m_fields.end()) {
                // A field of the same type is reused, so earlier holders of its pointer see the
                // new values. With another type the cast gives null and the entry is replaced
                // below; earlier holders then keep the old field.
                if (auto* existing = dynamic_cast<ScalarField<T>*>(found->second.get())) {
                    if (values) {
                        Private::convertValues(values, existing->begin(), existing->size());
                        // The values now live in the existing field's memory, so the block handed
                        // over is released here.
                        Private::FreeElements(values);
                    } else {
                        existing->InitializeWithZeros();
                    }
                    return found->second;
                }
            }
            std::shared_ptr<ScalarField<T>> added;
            if (values) {
                added = std::make_shared<ScalarField<T>>(m_size.width, m_size.height, values, true, Mv::LinearScale());
            } else {
                added = std::make_shared<ScalarField<T>>(m_size, Mv::LinearScale());
                added->InitializeWithZeros();
            }
            m_fields[name] = added;
            return added;
        });
}

std::shared_ptr<ScalarFieldVariant> ScalarFields::Add(const QString& name, std::unique_ptr<ScalarFieldVariant> field)
{
    RTE_EXPECTS(field);
    VerifySize(*field);
    // The object itself is stored without a copy, so the returned pointer and the map entry share
    // it.
    std::shared_ptr<ScalarFieldVariant> added(std::move(field));
    m_fields[name] = added;
    return added;
}

std::shared_ptr<ScalarFieldVariant> ScalarFields::Add(const QString& name, const ScalarFieldVariant& field)
{
    VerifySize(field);
    // Copying comes before the map is touched: a failed copy leaves no null entry, and the source
    // may even be the field being replaced.
    std::shared_ptr<ScalarFieldVariant> added = field.CreateCopy();
    m_fields[name] = added;
    return added;
}

std::shared_ptr<ScalarField<float>> ScalarFields::Add(const QString& name, float value)
{
    // An existing float field of the name is zeroed and then filled in place, so its other holders
    // see the new value too.
    auto added = Add(name);
    added->GetDataT().Fill(value);
    return added;
}

std::shared_ptr<ScalarField<float>> ScalarFields::Add(const QString& name)
{
    // The cast fits because the raw overload returns a float field for this type, whether reused
    // or new.
    return CastScalarFieldTo<float>(Add(BufferApi::DT_FLOAT, name, nullptr));
}

void ScalarFields::Set(const QString& name, const ScalarFieldVariant& source)
{
    // Writes into the stored field instead of replacing it, so the name must exist and the source
    // must have the same pixel type and size.
    Get(name)->DeepCopyFrom(source);
}

void ScalarFields::Rename(const QString& oldName, const QString& newName)
{
    // The new name is tested first, so renaming an existing field to its own name is refused, and
    // a taken new name is an error even when the old name is missing.
    RTE_VERIFY(!Contains(newName), QStringLiteral("Scalar field already contains item of the new name."));
    if (!Contains(oldName))
        return;
    // Checked before the erase, as a refusal at the insertion would come after the old entry is
    // gone.
    VerifyName(newName);
    std::shared_ptr<ScalarFieldVariant> field = m_fields.at(oldName);
    m_fields.erase(oldName);
    m_fields[newName] = std::move(field);
}

void ScalarFields::Remove(const QString& name)
{
    // Erasing a name that is not there does nothing.
    m_fields.erase(name);
}

void ScalarFields::Clear()
{
    m_fields.clear();
}

QList<QString> ScalarFields::GetNames() const
{
    QList<QString> names;
    names.reserve(qsizetype(m_fields.size()));
    // The map is ordered by key, so the names come out sorted and not in the order of adding.
    for (const auto& entry : m_fields)
        names.append(entry.first);
    return names;
}

ScalarFieldMap ScalarFields::GetMapping() const
{
    // The returned map is a copy, but its pointers share the fields: removing an entry leaves this
    // container alone, while writing pixels changes it.
    return m_fields;
}

// Runs the size check and then the name check without changing anything; the type does not affect
// the outcome.
void ScalarFields::VerifyAdd(const QString& name, BufferApi::E_DataType, const Math::Size2T<unsigned int>& size) const
{
    VerifySize(size);
    VerifyName(name);
}

template <class T>
std::shared_ptr<ScalarField<T>> ScalarFields::Get(const QString& name)
{
    // A missing name already fails in the untyped getter, so the check below reports only a field
    // of another pixel type.
    std::shared_ptr<ScalarFieldVariant> field = Get(name);
    auto typed = CastScalarFieldTo<T>(field);
    RTE_VERIFY(typed, QStringLiteral("Scalar field '") + name + QStringLiteral("' is not of given type"));
    return typed;
}

template <class T>
std::shared_ptr<const ScalarField<T>> ScalarFields::Get(const QString& name) const
{
    std::shared_ptr<const ScalarFieldVariant> field = Get(name);
    auto typed = CastScalarFieldTo<T>(field);
    RTE_VERIFY(typed, QStringLiteral("Scalar field '") + name + QStringLiteral("' is not of given type"));
    return typed;
}

#define BRINDLE_SCALAR_FIELDS_GET(T)                                                \
    template std::shared_ptr<ScalarField<T>> ScalarFields::Get<T>(const QString&);  \
    template std::shared_ptr<const ScalarField<T>> ScalarFields::Get<T>(const QString&) const;

BRINDLE_SCALAR_FIELDS_GET(unsigned char)
BRINDLE_SCALAR_FIELDS_GET(unsigned short)
BRINDLE_SCALAR_FIELDS_GET(int)
BRINDLE_SCALAR_FIELDS_GET(unsigned int)
BRINDLE_SCALAR_FIELDS_GET(float)
BRINDLE_SCALAR_FIELDS_GET(double)

#undef BRINDLE_SCALAR_FIELDS_GET

} // namespace DataObjects
