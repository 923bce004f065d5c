/*
 * Keeps shared child nodes in a list and resolves dotted paths through it. A path lookup takes the
 * first part, finds the direct child of that name with FindChild and hands the rest to that child
 * as a category, so each level deals with one part. Comparison, value copying, signal switching
 * and the two path listings descend the tree in the same recursive way. AddChild and RemoveChild
 * notify after the list has changed, so a listener that reads the children sees the new state.
 */
#include "Keel/Parameter/C_Category.h"

#include "Keel/Parameter/HelperMethods.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace RTE::Parameter {

namespace {

// An empty prefix marks the top level and must not produce a leading dot: "" and "gain" give
// "gain", while "motor" and "gain" give "motor.gain".
QString ChildPath(const QString& prefix, const QString& name)
{
    return prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
}

} // namespace

C_Category::C_Category(const QString& label, const QString& name, const QString& description)
    : C_Node(label, name, description)
{
}

C_Category::~C_Category() = default;

bool C_Category::operator==(const C_Node& other) const
{
    const auto* category = dynamic_cast<const C_Category*>(&other);
    // The size test has to come before std::equal, whose three-iterator form would read past the
    // end of a shorter second list. Children are compared by content, not by pointer, so two
    // separately built trees can be equal.
    if (!category || !C_Node::operator==(other) || category->m_children.size() != m_children.size())
        return false;
    return std::equal(m_children.begin(), m_children.end(), category->m_children.begin(),
                      [](const auto& mine, const auto& theirs) { return *theirs == *mine; });
}

bool C_Category::operator!=(const C_Node& other) const
{
    return !(*this == other);
}

QString C_Category::GetTypeName() const
{
    return GetStaticTypeName();
}

QString C_Category::GetStaticTypeName()
{
    return QStringLiteral("Category");
}

void C_Category::CopyValues(std::shared_ptr<C_Node> source)
{
    const auto category = CastToCategory(source);
    for (const auto& sourceChild : category->GetChildList()) {
        // Source children without a counterpart here are skipped, and children the source lacks
        // keep their values, so the structure never changes. The type name test keeps a child from
        // being asked to copy from a node of another kind.
        const auto child = FindChild(sourceChild->GetName());
        if (child && child->GetTypeName() == sourceChild->GetTypeName())
            child->CopyValues(sourceChild);
    }
}

void C_Category::EnableSignals(bool on)
{
    // Reaches the children present at the time of the call; AddChild does not adjust the switch of
    // a node added later.
    C_Node::EnableSignals(on);
    for (const auto& child : m_children)
        child->EnableSignals(on);
}

bool C_Category::AreSignalsEnabled() const
{
    return C_Node::AreSignalsEnabled() || std::any_of(m_children.begin(), m_children.end(), [](const auto& child) {
               return child->AreSignalsEnabled();
           });
}

std::list<std::shared_ptr<C_Node>> C_Category::GetChildList() const
{
    // The list is a copy but its pointers are shared, so a caller can loop over it while the
    // category gains or loses children, and edits to the nodes themselves show up here.
    return m_children;
}

void C_Category::SetChildList(const std::list<std::shared_ptr<C_Node>>& children)
{
    // Tested before the assignment because FindChild and the recursive methods dereference the
    // children without a null check.
    RTE_VERIFY(std::all_of(children.begin(), children.end(), [](const auto& child) { return child != nullptr; }),
               QStringLiteral("Cannot add an empty node to a category."));
    m_children = children;
}

void C_Category::ClearChildList()
{
    m_children.clear();
}

std::shared_ptr<C_Node> C_Category::GetChild(const QString& path) const
{
    // For "a.b.c" this level finds "a" and asks it for "b.c". A missing part throws with the name
    // of that part, not the whole path. A trailing dot, as in "a.", leaves an empty rest and fails
    // this check one level down.
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("Path is empty"));
    QStringList parts = path.split(QLatin1Char('.'));
    const QString first = parts.takeFirst();
    auto child = FindChild(first);
    if (!child)
        throw RTE::VerificationFailed(QStringLiteral("Value with name '%1' not found").arg(first));
    // The last part may name a node of any kind; only a child with parts still to follow has to be
    // a category.
    if (parts.isEmpty())
        return child;
    return CastToCategory(child)->GetChild(parts.join(QLatin1Char('.')));
}

bool C_Category::Contains(const QString& path) const
{
    // An empty path is answered with false here, where GetChild refuses it. That also makes "a."
    // false when "a" is a category.
    if (path.isEmpty())
        return false;
    QStringList parts = path.split(QLatin1Char('.'));
    const auto child = FindChild(parts.takeFirst());
    if (!child)
        return false;
    if (parts.isEmpty())
        return true;
    return CastToCategory(child)->Contains(parts.join(QLatin1Char('.')));
}

bool C_Category::empty() const
{
    return m_children.empty();
}

void C_Category::AddChild(std::shared_ptr<C_Node> node)
{
    RTE_VERIFY(node, QStringLiteral("Cannot add an empty node to a category."));
    // Names have to be unique among siblings because they serve as path parts. The test precedes
    // the insertion, so a refused node leaves the list as it was.
    if (FindChild(node->GetName()))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Cannot add child. This category already contains a child with the name %1")
                      .arg(node->GetName()));
    m_children.push_back(std::move(node));
    NotifyValueChanged();
}

void C_Category::RemoveChild(const QString& name)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&name](const auto& child) { return child->GetName() == name; });
    if (found == m_children.end())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Cannot remove child. This category does not contain a child with the name %1")
                      .arg(name));
    m_children.erase(found);
    NotifyValueChanged();
}

// The category declares no signal of its own and has no single value to send, so this hook has
// nothing to do.
void C_Category::NotifyValueChangedWithValue() {}

// Looks at direct children only, with an exact, case-sensitive comparison, and does not interpret
// dots. Returns null when nothing matches, which callers must test.
std::shared_ptr<C_Node> C_Category::FindChild(const QString& name) const
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&name](const auto& child) { return child->GetName() == name; });
    return found == m_children.end() ? nullptr : *found;
}

// With an empty prefix, a category holding "gain" and a category "limits" with a child "max"
// yields "gain", "limits", "limits.max".
QList<QString> C_Category::allChildrenPaths(const QString& prefix) const
{
    QList<QString> paths;
    for (const auto& child : m_children) {
        const QString path = ChildPath(prefix, child->GetName());
        paths.append(path);
        if (const auto* category = dynamic_cast<const C_Category*>(child.get()))
            paths.append(category->allChildrenPaths(path));
    }
    return paths;
}

QList<QString> C_Category::missingNodesIn(const C_Category& other, const QString& prefix) const
{
    QList<QString> paths;
    for (const auto& child : m_children) {
        const QString path = ChildPath(prefix, child->GetName());
        const auto* category = dynamic_cast<const C_Category*>(child.get());
        const auto counterpart = other.FindChild(child->GetName());
        // A node counts as present when name and type name both agree, and then only categories
        // need a closer look inside. If "gain" is a number here and a truth value in the other
        // category, "gain" is reported. Nodes that exist only in the other category are not.
        if (counterpart && counterpart->GetTypeName() == child->GetTypeName()) {
            const auto* otherCategory = dynamic_cast<const C_Category*>(counterpart.get());
            if (category && otherCategory)
                paths.append(category->missingNodesIn(*otherCategory, path));
            continue;
        }
        paths.append(path);
        // A missing category takes its whole subtree with it, so "limits" is followed by
        // "limits.max" and so on.
        if (category)
            paths.append(category->allChildrenPaths(path));
    }
    return paths;
}

std::shared_ptr<C_Category> CreateCategory(const QString& name, const QString& label, const QString& description)
{
    auto category = std::make_shared<C_Category>();
    Private::SetTexts(*category, name, label, description);
    category->SetAccessMode(ReadWrite);
    return category;
}

std::shared_ptr<C_Category> CastToCategory(std::shared_ptr<C_Node> node)
{
    return Private::CastTo<C_Category>(node);
}

void InsertChildrenAndFlatten(std::shared_ptr<C_Category> target, std::shared_ptr<C_Category> source)
{
    RTE_VERIFY(target && source, QStringLiteral("Cannot flatten an empty category."));
    // Opens one level only: a category inside source is added whole. Going through AddChild means
    // a name clash throws, and the children added before it stay in target.
    for (const auto& child : source->GetChildList())
        target->AddChild(child);
}

} // namespace RTE::Parameter
