#pragma once

#include "Keel/Settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace RTE::Parameter {

class C_Action;
class C_Bool;
class C_Category;
class C_Double;
class C_DoubleList;
class C_Enumeration;
class C_EnumerationEntry;
class C_Integer;
class C_IntegerList;
class C_List;
class C_Node;
class C_Text;
class C_TextList;
class C_Tree;

} // namespace RTE::Parameter

// Parameter nodes and trees in the settings tree. Writers raise Storage::EmptyObjectError for an
// empty pointer; node lists raise Storage::UnsupportedNodeTypeError for a type or class word that
// no kind registered. A reader assigns the caller's pointer only when the whole entry was read.
namespace Storage {

Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Action>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Bool>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Category>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Double>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_DoubleList>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Enumeration>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_EnumerationEntry>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Integer>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_IntegerList>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_List>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Text>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_TextList>& node);
Settings& SerializeTo(Settings& entry, const std::shared_ptr<RTE::Parameter::C_Tree>& tree);

void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Action>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Bool>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Category>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Double>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_DoubleList>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Enumeration>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_EnumerationEntry>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Integer>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_IntegerList>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_List>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Text>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_TextList>& node);
void DeserializeFrom(const Settings& entry, std::shared_ptr<RTE::Parameter::C_Tree>& tree);

} // namespace Storage

namespace RTE::Parameter {

using NodeWriter = std::function<Storage::Settings&(Storage::Settings&, const std::shared_ptr<C_Node>&)>;
using NodeReader = std::function<void(const Storage::Settings&, std::shared_ptr<C_Node>&)>;

namespace Private {

// The two process-wide registries, keyed by type word; a later entry replaces an earlier one.
void RegisterNodeWriter(const QString& typeName, NodeWriter writer);
void RegisterNodeReader(const QString& typeName, NodeReader reader);
// The registered type words, in order.
QStringList NodeWriterTypes();
QStringList NodeReaderTypes();
// Storage::UnsupportedNodeTypeError with the word.
[[noreturn]] void ThrowUnsupportedNodeType(const QString& typeName);

} // namespace Private

// Enters the kind K into both registries under K's type word; returns 0, so that it can
// initialise a static.
template <class K>
int RegisterNodeTypeForStorageSerialization()
{
    const QString typeName = K::GetStaticTypeName();
    Private::RegisterNodeWriter(
        typeName, [typeName](Storage::Settings& entry, const std::shared_ptr<C_Node>& node) -> Storage::Settings& {
            auto typed = std::dynamic_pointer_cast<K>(node);
            if (!typed)
                Private::ThrowUnsupportedNodeType(typeName);
            return Storage::SerializeTo(entry, typed);
        });
    Private::RegisterNodeReader(typeName, [](const Storage::Settings& entry, std::shared_ptr<C_Node>& node) {
        std::shared_ptr<K> typed;
        Storage::DeserializeFrom(entry, typed);
        node = typed;
    });
    return 0;
}

} // namespace RTE::Parameter
