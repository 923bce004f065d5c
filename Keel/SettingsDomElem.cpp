/*
 * Implements a settings node on a pugixml element: child elements are the keys, and attributes
 * hold class, version, value and collection index. Lookups run through ChildrenOf, which scans
 * small elements and asks the shared child index about larger ones; Find picks a node from that
 * result for GetChild and SetChild. Edits of the child list must be told to the index, before a
 * removal and after an append. Child nodes made here share the parent's report flag and indexes by
 * pointer, so both must outlive them.
 */
#include "Keel/SettingsDomElem.h"

#include "Keel/PugiXmlWriters.h"
#include "Keel/ReadWork.h"
#include "Keel/SettingsChildIndex.h"
#include "Keel/StorageErrors.h"

#include <QSet>

#include <cstring>

namespace Storage::Private {

namespace {

// These names are part of the stored format; renaming one makes values in existing documents
// unreadable.
constexpr const char* attrClass = "class";
constexpr const char* attrVersion = "version";
constexpr const char* attrValue = "value";
constexpr const char* attrIndex = "index";

// Up to this many children an element is scanned on every lookup; beyond, its index is used.
constexpr unsigned long long scannedChildren = 16;

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

bool isNamed(const pugi::xml_node& node, const QByteArray& name)
{
    // The type is tested as well because declarations and processing instructions also have names
    // in pugixml.
    return node.type() == pugi::node_element && std::strcmp(node.name(), name.constData()) == 0;
}

// The element-name form that the parser reads back: a letter, "_" or ":", then also
// digits, "-", "." and combining marks.
bool isElementName(const QString& key)
{
    if (key.isEmpty())
        return false;
    const QChar first = key.front();
    if (!first.isLetter() && first != u'_' && first != u':')
        return false;
    for (qsizetype i = 1; i < key.size(); ++i) {
        const QChar c = key.at(i);
        // Half of a surrogate pair cannot be classified alone, so it passes here. In first place
        // it is refused, since it does not count as a letter.
        if (c.isHighSurrogate() || c.isLowSurrogate())
            continue;
        if (!c.isLetterOrNumber() && !c.isMark() && c != u'_' && c != u':' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

SettingsDomElem::SettingsDomElem(const pugi::xml_node& element, bool& hasReports, SettingsChildIndexes& indexes)
    : m_element(element), m_hasReports(&hasReports), m_indexes(&indexes)
{
}

void SettingsDomElem::VerifyKey(const QString& key)
{
    if (!isElementName(key))
        RTE_THROW(InvalidSettingsName, key);
}

void SettingsDomElem::SetAttribute(const char* name, const QString& value)
{
    // An existing attribute is reused, so repeated calls replace the value and do not add a second
    // attribute of that name.
    pugi::xml_attribute attribute = m_element.attribute(name);
    if (!attribute)
        attribute = m_element.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

void SettingsDomElem::SetVersion(unsigned int version)
{
    SetAttribute(attrVersion, QString::number(version));
}

unsigned int SettingsDomElem::GetVersion() const
{
    // A missing attribute reads as empty text, and text that is not a number converts to 0, so
    // both give version 0.
    return fromUtf8(m_element.attribute(attrVersion).value()).toUInt();
}

void SettingsDomElem::SetClass(const QString& className)
{
    SetAttribute(attrClass, className);
}

QString SettingsDomElem::GetClass() const
{
    return fromUtf8(m_element.attribute(attrClass).value());
}

bool SettingsDomElem::IsClass(const QString& className) const
{
    return GetClass() == className;
}

void SettingsDomElem::Report(const QString& message) const
{
    // Log category "Core.Serialization"; the record has no sink, only the flag is kept.
    QString path;
    // Climbs towards the root and stops at the document node, which is not an element. Prepending
    // puts the root first: element b inside a gives "/a/b".
    for (pugi::xml_node node = m_element; node && node.type() == pugi::node_element; node = node.parent())
        path.prepend(QLatin1Char('/') + fromUtf8(node.name()));
    const QString record = QStringLiteral("Path: ") + path + QStringLiteral(" - ") + message;
    Q_UNUSED(record);
    *m_hasReports = true;
}

SettingsDomElem::KeyChildren SettingsDomElem::ChildrenOf(const QByteArray& key,
                                                        std::optional<unsigned long long> item) const
{
    // Collects in one pass the number of children with the key, the first of them, whether they
    // form a collection and, if asked for, the item with the given index.
    KeyChildren children;
    const QByteArray itemText = item ? QByteArray::number(*item) : QByteArray();
    unsigned long long visits = 0;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        // Nodes of other types count too. With 16 children the loop ends with visits at 16 and the
        // scan is complete; a 17th child makes it 17 and stops the scan.
        if (++visits > scannedChildren)
            break;
        if (!isNamed(child, key))
            continue;
        if (children.count++ == 0)
            children.first = child;
        const pugi::xml_attribute index = child.attribute(attrIndex);
        if (!index)
            continue;
        // A key counts as a collection once one of its children has the index text "0"; the other
        // indexes do not matter.
        if (std::strcmp(index.value(), "0") == 0)
            children.collection = true;
        // Among children with the same index, the first in document order wins.
        if (item && !children.item && itemText == index.value())
            children.item = child;
    }
    // Added before the index is consulted, so a scan that was cut short still counts as read work.
    RTE::AddReadWork(visits);
    if (visits <= scannedChildren)
        return children;

    // The partial scan is thrown away, as its count and first child may not cover the whole
    // element. A key unknown to the index leaves the empty result.
    children = KeyChildren();
    if (const SettingsChildIndex::Key* found = m_indexes->Of(m_element)->Find(key)) {
        children.count = found->count;
        children.first = found->first;
        children.collection = found->items.contains(0);
        if (item)
            children.item = found->items.value(*item);
    }
    return children;
}

bool SettingsDomElem::IsCollection(const QString& key) const
{
    return ChildrenOf(key.toUtf8(), std::nullopt).collection;
}

unsigned long long SettingsDomElem::Count(const QString& key) const
{
    return ChildrenOf(key.toUtf8(), std::nullopt).count;
}

bool SettingsDomElem::Contains(const QString& key) const
{
    return ChildrenOf(key.toUtf8(), std::nullopt).count > 0;
}

QStringList SettingsDomElem::GetChildrenNames() const
{
    QStringList names;
    // The set answers whether a name was seen, the list keeps the order of first appearance.
    QSet<QString> seen;
    unsigned long long visits = 0;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        ++visits;
        if (child.type() != pugi::node_element)
            continue;
        const QString name = fromUtf8(child.name());
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    RTE::AddReadWork(visits);
    return names;
}

void SettingsDomElem::Remove(const QString& key)
{
    const QByteArray name = key.toUtf8();
    // Must come before the loop, while the children to be removed still exist.
    m_indexes->Removing(m_element, name);
    pugi::xml_node child = m_element.first_child();
    while (child) {
        // Fetched first, because removing the child destroys the link to its sibling.
        const pugi::xml_node next = child.next_sibling();
        if (isNamed(child, name))
            m_element.remove_child(child);
        child = next;
    }
}

void SettingsDomElem::Clear()
{
    // Told while the children still exist. Attributes are not children, so class, version and
    // value survive a clear.
    m_indexes->Clearing(m_element);
    while (pugi::xml_node child = m_element.first_child())
        m_element.remove_child(child);
}

QString SettingsDomElem::ToString() const
{
    PugiXmlWriterToQByteArray writer;
    m_element.print(writer, " ", pugi::format_indent, pugi::encoding_utf8);
    return QString::fromUtf8(writer.bytes()).trimmed();
}

pugi::xml_node SettingsDomElem::Find(const QByteArray& key, bool isItem, unsigned long long index) const
{
    if (isItem)
        return ChildrenOf(key, index).item;
    // A plain lookup considers the key's first child and finds nothing if that child carries an
    // index, so an item is not mistaken for a plain value.
    const pugi::xml_node first = ChildrenOf(key, std::nullopt).first;
    return first.attribute(attrIndex) ? pugi::xml_node() : first;
}

pugi::xml_node SettingsDomElem::Append(const QString& key, bool isItem, unsigned long long index)
{
    // Does not check the key; callers run VerifyKey first.
    pugi::xml_node child = m_element.append_child(key.toUtf8().constData());
    if (isItem)
        child.append_attribute(attrIndex).set_value(QByteArray::number(index).constData());
    // Comes after the index attribute is written, so the child is complete when the indexes learn
    // of it.
    m_indexes->Appended(m_element, child);
    return child;
}

std::shared_ptr<Settings> SettingsDomElem::CreateChild(const QString& key, bool isItem, unsigned long long index)
{
    // Verified before appending, so a refused key leaves the document unchanged. No existing child
    // is looked for: a repeated key gets another element.
    VerifyKey(key);
    return std::make_shared<SettingsDomElem>(Append(key, isItem, index), *m_hasReports, *m_indexes);
}

std::shared_ptr<Settings> SettingsDomElem::GetChild(const QString& key, bool isItem, unsigned long long index) const
{
    const pugi::xml_node child = Find(key.toUtf8(), isItem, index);
    if (!child)
        RTE_THROW(NotExistingSetting, key, isItem, static_cast<unsigned int>(index));
    return std::make_shared<SettingsDomElem>(child, *m_hasReports, *m_indexes);
}

void SettingsDomElem::SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                               unsigned long long index)
{
    VerifyKey(key);
    // An existing child is updated in place; its class and value are overwritten while its other
    // attributes and its children stay.
    pugi::xml_node child = Find(key.toUtf8(), isItem, index);
    if (!child)
        child = Append(key, isItem, index);
    SettingsDomElem node(child, *m_hasReports, *m_indexes);
    node.SetAttribute(attrClass, classWord);
    node.SetAttribute(attrValue, value);
}

QString SettingsDomElem::GetValue(const QString& expectedClass) const
{
    const QString actualClass = GetClass();
    // A mismatch is reported but does not stop the read: the stored text is still returned, and a
    // missing value attribute gives an empty string.
    if (actualClass != expectedClass) {
        Report(QStringLiteral("Mismatching class - Expected class: \"%1\", Actual class: \"%2\"")
                   .arg(expectedClass, actualClass));
    }
    return fromUtf8(m_element.attribute(attrValue).value());
}

} // namespace Storage::Private
