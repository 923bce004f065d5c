/*
 * Writes parameter nodes and trees into Settings entries and rebuilds them from there. A node gets
 * its common fields from WriteNodeForm, then the entries of its kind; ReadNode mirrors this on a
 * freshly created node. Categories, lists and trees recurse through WriteAnyNode and ReadAnyNode,
 * which look up the function for a type word in two process-wide maps under one mutex. A kind must
 * therefore be registered before it can appear as a child, while calling its overload directly
 * needs no registration for the node itself. NestingGuard bounds the recursion on reading.
 * Preferred editors are not stored.
 */
#include "Keel/Parameter/ParameterStorage.h"

#include "Keel/Parameter/C_Action.h"
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"
#include "Keel/Parameter/C_List.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/SettingsQtForms.h"
#include "Keel/StorageErrors.h"

#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace RTE::Parameter::Private {

namespace {

// One mutex guards both maps. It is not recursive, so it must never be held while a writer or
// reader runs: those look up further functions for their children and would lock it again.
struct Registries
{
    std::mutex mutex;
    std::map<QString, NodeWriter> writers;
    std::map<QString, NodeReader> readers;
};

Registries& GetRegistries()
{
    // A function-local static is built on first use, so kinds may register from static
    // initialisers of other source files, whatever order those run in.
    static Registries registries;
    return registries;
}

template <class Function>
Function Find(const std::map<QString, Function>& map, const QString& typeName)
{
    // Callers pass the map by reference without holding the lock; its contents are touched only
    // from here on.
    std::lock_guard<std::mutex> lock(GetRegistries().mutex);
    const auto found = map.find(typeName);
    if (found == map.end())
        ThrowUnsupportedNodeType(typeName);
    // Returns a copy made while the lock is still held. The caller runs that copy after the lock
    // is gone, so nested lookups cannot deadlock and a later registration cannot pull the function
    // away in mid-call.
    return found->second;
}

NodeWriter FindWriter(const QString& typeName)
{
    return Find(GetRegistries().writers, typeName);
}

NodeReader FindReader(const QString& typeName)
{
    return Find(GetRegistries().readers, typeName);
}

template <class Function>
QStringList Keys(const std::map<QString, Function>& map)
{
    // The words are copied out under the lock, so the result is a snapshot that later
    // registrations do not change.
    std::lock_guard<std::mutex> lock(GetRegistries().mutex);
    QStringList keys;
    for (const auto& entry : map)
        keys.append(entry.first);
    return keys;
}

} // namespace

void RegisterNodeWriter(const QString& typeName, NodeWriter writer)
{
    std::lock_guard<std::mutex> lock(GetRegistries().mutex);
    GetRegistries().writers[typeName] = std::move(writer);
}

void RegisterNodeReader(const QString& typeName, NodeReader reader)
{
    std::lock_guard<std::mutex> lock(GetRegistries().mutex);
    GetRegistries().readers[typeName] = std::move(reader);
}

QStringList NodeWriterTypes()
{
    return Keys(GetRegistries().writers);
}

QStringList NodeReaderTypes()
{
    return Keys(GetRegistries().readers);
}

void ThrowUnsupportedNodeType(const QString& typeName)
{
    // Reached from Find for a word without a registration, and from the registered writer when the
    // node turns out not to be of the kind it was entered for.
    RTE_THROW(Storage::UnsupportedNodeTypeError, typeName);
}

} // namespace RTE::Parameter::Private

namespace Storage {

namespace {

using namespace RTE::Parameter;

// These words are the stored format, shared by writers and readers. Renaming one makes data
// already stored under the old word invisible to the readers, which then fall back to their
// defaults.
const QString keyLabel = QStringLiteral("Label");
const QString keyName = QStringLiteral("Name");
const QString keyDescription = QStringLiteral("Description");
const QString keyAccessMode = QStringLiteral("AccessMode");
const QString keyVisibilityLevel = QStringLiteral("VisibilityLevel");
const QString keyValue = QStringLiteral("Value");
const QString keyValues = QStringLiteral("Values");
const QString keyMin = QStringLiteral("Min");
const QString keyMax = QStringLiteral("Max");
const QString keyStep = QStringLiteral("Step");
const QString keyChildList = QStringLiteral("ChildList");
const QString keyEntries = QStringLiteral("Entries");
const QString keyCurrentEntry = QStringLiteral("CurrentEntry");
const QString keyItems = QStringLiteral("Items");
const QString keyRoot = QStringLiteral("Root");
const QString keyItem = QStringLiteral("item");
const QString classList = QStringLiteral("list");
const QString classTree = QStringLiteral("ParameterTree");

// Nesting that no real tree reaches; deeper input would only exhaust the stack.
constexpr int maximumNesting = 256;

template <class Pointer>
void VerifyNotEmpty(const Pointer& pointer)
{
    if (!pointer)
        RTE_THROW(EmptyObjectError);
}

// ---- writing ----

void WriteNodeForm(Settings& entry, const C_Node& node)
{
    // The class word is what ReadAnyNode later uses to pick the reader and what ReadNodeForm
    // compares, so it has to be the same word under which the kind is registered.
    entry.SetClass(node.GetTypeName());
    entry.Set(keyLabel, node.GetLabel());
    entry.Set(keyName, node.GetName());
    entry.Set(keyDescription, node.GetDescription());
    // The two enumerations are stored as plain integers, so the numeric values of their members
    // belong to the stored format and must not be reordered.
    entry.Set(keyAccessMode, static_cast<int>(node.GetAccessMode()));
    entry.Set(keyVisibilityLevel, static_cast<int>(node.GetVisibilityLevel()));
}

std::shared_ptr<Settings> CreateListEntry(Settings& entry, const QString& key)
{
    // An empty list still gets its node, with class and version but no items. FindList tests the
    // class only; the version is not looked at when reading here.
    auto list = entry.CreateNode(key);
    list->SetVersion(1);
    list->SetClass(classList);
    return list;
}

// The node form, then the kind's entries.
template <class K, class WriteKind>
Settings& WriteNode(Settings& entry, const std::shared_ptr<K>& node, WriteKind writeKind)
{
    // Tested before anything is written, so an empty pointer leaves the entry untouched.
    VerifyNotEmpty(node);
    WriteNodeForm(entry, *node);
    writeKind(entry, *node);
    return entry;
}

template <class T>
void WriteNumberList(Settings& entry, const C_NumericValueListT<T>& node)
{
    // Elements are written by position and without regard to the range, which is stored beside
    // them. Unlike WriteNumber, this stores no step.
    auto list = CreateListEntry(entry, keyValues);
    for (std::size_t i = 0; i < node.GetSize(); ++i)
        list->AppendCollectionItem(keyItem, node.GetValue(i));
    entry.Set(keyMin, node.GetRange().min);
    entry.Set(keyMax, node.GetRange().max);
}

// Writes every node of the range with the writer; a node that finds "item" taken by a plain
// child is left out.
template <class Nodes, class Writer>
void WriteNodeList(Settings& entry, const QString& key, const Nodes& nodes, Writer write)
{
    auto list = CreateListEntry(entry, key);
    for (const auto& node : nodes) {
        if (auto item = list->AppendCollectionNode(keyItem))
            write(*item, node);
    }
}

Settings& WriteAnyNode(Settings& entry, const std::shared_ptr<C_Node>& node)
{
    VerifyNotEmpty(node);
    // The lookup finishes before the writer starts, so an unregistered type throws before the
    // node's own entry receives anything. For a category or list, the writer found here comes back
    // to this function for each child that gets an item.
    return RTE::Parameter::Private::FindWriter(node->GetTypeName())(entry, node);
}

template <class T>
void WriteNumber(Settings& entry, const C_NumericValueT<T>& node)
{
    entry.Set(keyValue, node.GetValue());
    entry.Set(keyMin, node.GetRange().min);
    entry.Set(keyMax, node.GetRange().max);
    entry.Set(keyStep, node.GetStep());
}

// ---- reading ----

// Counts the nesting of node lists on this thread while it lives.
class NestingGuard
{
public:
    NestingGuard()
    {
        // With the limit at 256, the 257th guard raises the count to 257, sets it back to 256 and
        // throws. The decrement by hand is needed because the destructor does not run for an
        // object whose constructor threw; without it the count would stay too high for later reads
        // on this thread.
        if (++depth > maximumNesting) {
            --depth;
            RTE_THROW(StorageError, QStringLiteral("Parameter nodes are nested deeper than %1 levels.")
                                        .arg(maximumNesting));
        }
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    // Kept per thread, so reads running at the same time on different threads do not add to each
    // other's depth.
    static thread_local int depth;
};

thread_local int NestingGuard::depth = 0;

void ReadNodeForm(const Settings& entry, C_Node& node)
{
    // A class mismatch is not an error: the common fields get their defaults, and ReadNode still
    // goes on to read the entries of the kind.
    if (entry.IsClass(node.GetTypeName())) {
        node.SetLabel(entry.Get(keyLabel, QString()));
        node.SetName(entry.Get(keyName, QString()));
        node.SetDescription(entry.Get(keyDescription, QString()));
        node.SetAccessMode(static_cast<E_AccessMode>(entry.Get(keyAccessMode, static_cast<int>(ReadWrite))));
        node.SetVisibilityLevel(
            static_cast<E_VisibilityLevel>(entry.Get(keyVisibilityLevel, static_cast<int>(Visible4Developer))));
    } else {
        node.SetLabel(QString());
        node.SetName(QString());
        node.SetDescription(QString());
        node.SetAccessMode(ReadWrite);
        node.SetVisibilityLevel(Visible4Developer);
    }
}

// The list child of the key, or none when it is missing or of another class.
std::shared_ptr<const Settings> FindList(const Settings& entry, const QString& key)
{
    // Only a single child node counts as a list, so GetNode is not asked for a key that is missing
    // or that holds a collection.
    if (!entry.Contains(key) || entry.IsCollection(key))
        return {};
    std::shared_ptr<const Settings> list = entry.GetNode(key);
    return list->IsClass(classList) ? list : nullptr;
}

template <class T>
std::vector<T> ReadNumberList(const Settings& entry, const QString& key)
{
    std::vector<T> values;
    const auto list = FindList(entry, key);
    if (!list)
        return values;
    const unsigned long long count = list->Count(keyItem);
    const bool collection = list->IsCollection(keyItem);
    for (unsigned long long i = 0; i < count; ++i) {
        // An element that cannot be fetched stays 0 instead of being dropped, so the later ones
        // keep their positions: 4, a missing item and 6 read as 4, 0, 6. ReadNodeList, by
        // contrast, skips such items.
        T value{};
        if (collection) {
            try {
                value = list->GetCollectionNode(keyItem, i)->Get<T>();
            } catch (const NotExistingSetting&) {
            }
        }
        values.push_back(value);
    }
    return values;
}

// Reads each "item" of the list with the reader. Items that do not form a collection (or are
// missing from it) give no node and are skipped.
template <class Node, class Reader>
std::vector<std::shared_ptr<Node>> ReadNodeList(const Settings& entry, const QString& key, Reader read)
{
    std::vector<std::shared_ptr<Node>> nodes;
    const auto list = FindList(entry, key);
    if (!list || !list->IsCollection(keyItem))
        return nodes;
    // Lives until the loop below is done, so lists read inside an item count as one level deeper.
    // It is created after the early return, which means a list without an item collection uses up
    // no level.
    const NestingGuard nesting;
    const unsigned long long count = list->Count(keyItem);
    for (unsigned long long i = 0; i < count; ++i) {
        std::shared_ptr<const Settings> item;
        try {
            // Only the fetch is inside the try block. Errors raised while the item itself is read,
            // such as an unregistered class or too deep nesting, pass through and abandon the
            // whole list.
            item = list->GetCollectionNode(keyItem, i);
        } catch (const NotExistingSetting&) {
            continue;
        }
        // A new pointer for each item, so a reader that leaves it empty adds nothing rather than
        // repeating the previous node.
        std::shared_ptr<Node> node;
        read(*item, node);
        if (node)
            nodes.push_back(std::move(node));
    }
    return nodes;
}

void ReadAnyNode(const Settings& entry, std::shared_ptr<C_Node>& node)
{
    // The reader is chosen by the class stored in the entry, not by what the caller expects, which
    // is how one list can hold children of different kinds.
    RTE::Parameter::Private::FindReader(entry.GetClass())(entry, node);
}

template <class T>
void ReadNumber(const Settings& entry, C_NumericValueT<T>& node, T defaultMin, T defaultMax)
{
    // The range goes in before the value, because the value is checked against the range in force.
    // A missing value falls back to the stored minimum rather than 0: with Min 5, Max 10 and no
    // Value the node gets 5, whereas 0 would lie outside.
    const T min = entry.Get(keyMin, defaultMin);
    const T max = entry.Get(keyMax, defaultMax);
    node.SetRange(min, max);
    node.SetValue(entry.Get(keyValue, min));
    node.SetStep(entry.Get(keyStep, T(1)));
}

template <class T>
void ReadNumberListNode(const Settings& entry, C_NumericValueListT<T>& node, T defaultMin, T defaultMax)
{
    const T min = entry.Get(keyMin, defaultMin);
    const T max = entry.Get(keyMax, defaultMax);
    // The bounds are sorted first, so a stored Min of 10 and Max of 0 still give the range 0 to
    // 10.
    node.SetRange(RTE::RangeT<T>(std::min(min, max), std::max(min, max)));
    // Elements go in without the range test: a list may hold elements outside its range and
    // must read back as it was written.
    const std::vector<T> values = ReadNumberList<T>(entry, keyValues);
    // The list gets its full length before the loop, since the loop assigns to existing elements
    // by index.
    node.SetSize(values.size(), T(0));
    for (std::size_t i = 0; i < values.size(); ++i)
        node[i] = values[i];
}

// Reads a new node of kind K, made by create, and hands it over only when the whole entry is read.
template <class K, class Create, class ReadKind>
void ReadNode(const Settings& entry, std::shared_ptr<K>& result, Create create, ReadKind readKind)
{
    // The common fields, access mode included, are already in force when readKind runs. A kind
    // that refuses changes in some mode has to lift that mode itself, as the enumeration entry
    // does.
    std::shared_ptr<K> node = create();
    ReadNodeForm(entry, *node);
    readKind(*node);
    result = std::move(node);
}

// Minus and plus 2 to the power of 63, much narrower than the full double range used at creation.
// They apply only when an entry has no Min or Max of its own.
const double doubleDefaultMin = -9223372036854775808.0;
const double doubleDefaultMax = 9223372036854775808.0;

} // namespace

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Action>& node)
{
    // An action has no entries beyond the common fields, so its kind step is empty.
    return WriteNode(entry, node, [](Settings&, const C_Action&) {});
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Bool>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_Bool& n) { e.Set(keyValue, n.GetValue()); });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Category>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_Category& n) {
        // The children are written inside this category's entry, so the stored nesting follows the
        // nesting of the nodes.
        WriteNodeList(e, keyChildList, n.GetChildList(), WriteAnyNode);
    });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Double>& node)
{
    return WriteNode(entry, node, WriteNumber<double>);
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_DoubleList>& node)
{
    return WriteNode(entry, node, WriteNumberList<double>);
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Enumeration>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_Enumeration& n) {
        WriteNodeList(e, keyEntries, n.GetEntries(),
                      [](Settings& item, const std::shared_ptr<C_EnumerationEntry>& entryNode) {
                          // Entries go straight to their own overload and bypass the registry, so
                          // the entry kind needs no registration here. The lambda is needed
                          // because the name SerializeTo alone is overloaded and could not be
                          // deduced as the writer.
                          SerializeTo(item, entryNode);
                      });
        // The current entry is stored by name, not by position or value, and the reader selects it
        // again by that name.
        e.Set(keyCurrentEntry, n.GetCurrentEntry()->GetName());
    });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_EnumerationEntry>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_EnumerationEntry& n) { e.Set(keyValue, n.GetValue()); });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Integer>& node)
{
    return WriteNode(entry, node, WriteNumber<long long>);
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_IntegerList>& node)
{
    return WriteNode(entry, node, WriteNumberList<long long>);
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_List>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_List& n) {
        // WriteNodeList needs something it can iterate over, so the items are first gathered by
        // index into a vector, in list order.
        std::vector<std::shared_ptr<C_Node>> items;
        for (unsigned int i = 0; i < n.GetLength(); ++i)
            items.push_back(n.GetAt(i));
        WriteNodeList(e, keyItems, items, WriteAnyNode);
    });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Text>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_Text& n) { e.Set(keyValue, n.GetValue()); });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_TextList>& node)
{
    return WriteNode(entry, node, [](Settings& e, const C_TextList& n) {
        // Kept in a local so that begin and end below come from the same container.
        const std::vector<QString> values = n.GetValues();
        SerializeStringList(e, keyValues, QStringList(values.begin(), values.end()));
    });
}

Settings& SerializeTo(Settings& entry, const std::shared_ptr<C_Tree>& tree)
{
    VerifyNotEmpty(tree);
    // A tree has no label, name or other common fields to store: its entry is the class word plus
    // the list of top-level nodes.
    entry.SetClass(classTree);
    WriteNodeList(entry, keyRoot, tree->GetChildList(), WriteAnyNode);
    return entry;
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Action>& node)
{
    ReadNode(
        entry, node,
        [] { return CreateAction(QString(), QString(), QString(), ReadWrite, C_Action::EditorPushButton); },
        [](C_Action&) {});
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Bool>& node)
{
    ReadNode(
        entry, node, [] { return CreateBool(QString(), QString(), QString(), ReadWrite, false, C_Bool::EditorCheckBox); },
        [&entry](C_Bool& value) { value.SetValue(entry.Get(keyValue, false)); });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Category>& node)
{
    ReadNode(entry, node, [] { return CreateCategory(QString(), QString(), QString()); },
             [&entry](C_Category& category) {
                 // All children are read before any is attached, so the category receives them in
                 // one call, in stored order and without the skipped items.
                 const auto children = ReadNodeList<C_Node>(entry, keyChildList, ReadAnyNode);
                 category.SetChildList({children.begin(), children.end()});
             });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Double>& node)
{
    ReadNode(
        entry, node,
        [] {
            // These wide bounds are only a starting point; ReadNumber replaces them before it sets
            // the stored value.
            return CreateDouble(QString(), QString(), QString(), ReadWrite, 0.0, std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::max(), C_Double::EditorSpinBox, 2);
        },
        [&entry](C_Double& number) { ReadNumber(entry, number, doubleDefaultMin, doubleDefaultMax); });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_DoubleList>& node)
{
    ReadNode(
        entry, node,
        [] {
            return CreateDoubleList(QString(), 0, QString(), QString(), ReadWrite, 0.0,
                                    std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                                    C_DoubleList::EditorLineEdit, 2);
        },
        [&entry](C_DoubleList& list) { ReadNumberListNode(entry, list, doubleDefaultMin, doubleDefaultMax); });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Enumeration>& node)
{
    ReadNode(
        entry, node,
        [] { return CreateEnumeration(QString(), QString(), QString(), C_Enumeration::EditorComboBox); },
        [&entry](C_Enumeration& enumeration) {
            const auto entries = ReadNodeList<C_EnumerationEntry>(
                entry, keyEntries,
                [](const Settings& item, std::shared_ptr<C_EnumerationEntry>& entryNode) {
                    DeserializeFrom(item, entryNode);
                });
            // The entries must be in place before the current one is selected, because the
            // selection is made by name.
            for (const auto& entryNode : entries)
                enumeration.AddEntry(entryNode);
            // An enumeration without entries keeps its placeholder when no current entry is stored.
            if (!entries.empty() || entry.Contains(keyCurrentEntry))
                enumeration.SetCurrentEntry(entry.Get(keyCurrentEntry, QString()));
        });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_EnumerationEntry>& node)
{
    ReadNode(entry, node, [] { return CreateEnumerationEntry(QString()); },
             [&entry](C_EnumerationEntry& entryNode) {
                 // The entry refuses values while read-only.
                 const bool signalsOn = entryNode.AreSignalsEnabled();
                 const E_AccessMode mode = entryNode.GetAccessMode();
                 entryNode.SetAccessMode(ReadWrite);
                 entryNode.SetValue(entry.Get(keyValue, 0LL));
                 // The stored mode comes back only after the value is in. An entry saved as
                 // read-only with value 7 is switched to ReadWrite, takes 7 and ends up read-only
                 // again.
                 entryNode.SetAccessMode(mode);
                 entryNode.EnableSignals(signalsOn);
             });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Integer>& node)
{
    ReadNode(
        entry, node,
        [] {
            return CreateInteger(QString(), QString(), QString(), ReadWrite, 0, std::numeric_limits<long long>::min(),
                                 std::numeric_limits<long long>::max(), C_Integer::EditorSpinBox);
        },
        [&entry](C_Integer& number) {
            // The fallback bounds equal those used at creation, so an entry without Min and Max
            // keeps the full range of long long.
            ReadNumber(entry, number, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
        });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_IntegerList>& node)
{
    ReadNode(
        entry, node,
        [] {
            return CreateIntegerList(QString(), 0, QString(), QString(), ReadWrite, 0,
                                     std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
                                     C_IntegerList::EditorLineEdit);
        },
        [&entry](C_IntegerList& list) {
            ReadNumberListNode(entry, list, std::numeric_limits<long long>::min(),
                               std::numeric_limits<long long>::max());
        });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_List>& node)
{
    ReadNode(
        entry, node,
        [] {
            // The factory for new items is not part of the stored entry. A list read here gets one
            // that makes integers, whatever kinds its stored items have.
            return CreateList(
                QString(), QString(), QString(), [] { return CreateInteger(QString(), 0); }, C_List::EditorLineEdit);
        },
        [&entry](C_List& list) {
            for (const auto& item : ReadNodeList<C_Node>(entry, keyItems, ReadAnyNode))
                list.Append(item);
        });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Text>& node)
{
    ReadNode(
        entry, node, [] { return CreateText(QString(), QString(), QString(), ReadWrite, QString(), C_Text::EditorLineEdit); },
        [&entry](C_Text& text) { text.SetValue(entry.Get(keyValue, QString())); });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_TextList>& node)
{
    ReadNode(
        entry, node,
        [] {
            return CreateTextList(QString(), 0, QString(), QString(), ReadWrite, QString(), C_TextList::EditorLineEdit);
        },
        [&entry](C_TextList& list) {
            QStringList values;
            // Without a stored list the values stay empty and SetValues below receives an empty
            // sequence; this is not treated as an error.
            if (const auto stored = FindList(entry, keyValues))
                DeserializeFrom(*stored, values);
            list.SetValues({values.begin(), values.end()});
        });
}

void DeserializeFrom(const Settings& entry, std::shared_ptr<C_Tree>& tree)
{
    auto read = CreateTree();
    // An entry of another class gives an empty tree instead of an error, so callers cannot tell it
    // from a stored tree without nodes.
    if (entry.IsClass(classTree)) {
        for (const auto& node : ReadNodeList<C_Node>(entry, keyRoot, ReadAnyNode))
            read->AddChild(node);
    }
    // Assigned last, so if reading any node throws, the caller keeps the tree it had before.
    tree = std::move(read);
}

} // namespace Storage
