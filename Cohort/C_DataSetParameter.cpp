/*
 * Keeps named values as typed child nodes of one parameter tree, with the kind of a value fixed by
 * the node that was first created for its key. Adding, reading, changing and kind tests go through
 * GetChild, and the typed access then casts the node it returns. Add creates what is missing,
 * while SetValue and GetValue report a missing key or another kind with false. Copies point to the
 * same tree, so a change made through one is seen through the others.
 */
#include "Cohort/C_DataSetParameter.h"

#include "Cohort/SetFileText.h"

#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_Tree.h"

#include <iterator>

namespace SetApi {

namespace {

QString KeyText(const std::string& key)
{
    return QString::fromStdString(key);
}

// The dynamic cast gives null for a null node as well as for a node of another kind, so callers
// need no separate test for a missing key.
template <class Kind>
std::shared_ptr<Kind> As(const std::shared_ptr<RTE::Parameter::C_Node>& node)
{
    return std::dynamic_pointer_cast<Kind>(node);
}

// The value of a node of that kind; the out value is reset first.
template <class Kind, class T>
bool GetIfKind(const std::shared_ptr<RTE::Parameter::C_Node>& node, T& value)
{
    // Resetting before the test means a caller that ignores a false result reads 0 or an empty
    // string, not its old value.
    value = T();
    const auto typed = As<Kind>(node);
    if (!typed)
        return false;
    value = static_cast<T>(typed->GetValue());
    return true;
}

// Changes a node of that kind only.
template <class Kind, class T>
bool SetIfKind(const std::shared_ptr<RTE::Parameter::C_Node>& node, const T& value)
{
    const auto typed = As<Kind>(node);
    if (!typed)
        return false;
    typed->SetValue(value);
    return true;
}

} // namespace

// The overload picked by each default fixes the kind of its key: 0 and 1 make integer nodes,
// QString() makes text nodes. Reading SetStart as a double therefore fails, and adding it as a
// double raises the cast error.
C_DataSetParameter::C_DataSetParameter() : m_tree(RTE::Parameter::CreateTree())
{
    Add("SetType", 0);
    Add("SetGroups", QString());
    Add("SetTime", QString());
    Add("SetComments", QString());
    Add("SetStart", 1);
    Add("SetInc", 1);
    Add("SetEnd", 0);
    Add("SetSourceSet", QString());
    Add("SetTitle", QString());
    Add("SetViewCallback", QString());
    Add("SetLoadCallback", QString());
}

// Copies the shared pointer and not the nodes, so an independent set of values needs a newly
// constructed object.
C_DataSetParameter::C_DataSetParameter(const C_DataSetParameter& other) = default;
C_DataSetParameter& C_DataSetParameter::operator=(const C_DataSetParameter& other) = default;
C_DataSetParameter::~C_DataSetParameter() = default;

// An existing key keeps its place in the order, because its node gets the new value and is not
// replaced.
void C_DataSetParameter::Add(const std::string& key, const QString& value)
{
    if (const auto node = GetChild(key))
        RTE::Parameter::CastToText(node)->SetValue(value);
    else
        m_tree->AddChild(Private::SetFileText::textNode(KeyText(key), value));
}

void C_DataSetParameter::Add(const std::string& key, int value)
{
    if (const auto node = GetChild(key))
        RTE::Parameter::CastToInteger(node)->SetValue(value);
    else
        m_tree->AddChild(Private::SetFileText::integerNode(KeyText(key), value));
}

void C_DataSetParameter::Add(const std::string& key, double value)
{
    if (const auto node = GetChild(key))
        RTE::Parameter::CastToDouble(node)->SetValue(value);
    else
        m_tree->AddChild(Private::SetFileText::doubleNode(KeyText(key), value));
}

bool C_DataSetParameter::Has(const std::string& key) const
{
    return GetChild(key) != nullptr;
}

// There is no conversion between kinds: a key stored as a double leaves value at 0 and returns
// false here.
bool C_DataSetParameter::GetValue(const std::string& key, int& value) const
{
    return GetIfKind<RTE::Parameter::C_Integer>(GetChild(key), value);
}

bool C_DataSetParameter::GetValue(const std::string& key, double& value) const
{
    return GetIfKind<RTE::Parameter::C_Double>(GetChild(key), value);
}

bool C_DataSetParameter::GetValue(const std::string& key, QString& value) const
{
    return GetIfKind<RTE::Parameter::C_Text>(GetChild(key), value);
}

bool C_DataSetParameter::SetValue(const std::string& key, const QString& value)
{
    return SetIfKind<RTE::Parameter::C_Text>(GetChild(key), value);
}

bool C_DataSetParameter::SetValue(const std::string& key, int value)
{
    return SetIfKind<RTE::Parameter::C_Integer>(GetChild(key), value);
}

bool C_DataSetParameter::SetValue(const std::string& key, double value)
{
    return SetIfKind<RTE::Parameter::C_Double>(GetChild(key), value);
}

bool C_DataSetParameter::IsDouble(const std::string& key) const
{
    return As<RTE::Parameter::C_Double>(GetChild(key)) != nullptr;
}

bool C_DataSetParameter::IsString(const std::string& key) const
{
    return As<RTE::Parameter::C_Text>(GetChild(key)) != nullptr;
}

std::size_t C_DataSetParameter::GetSize() const
{
    return m_tree->GetChildList().size();
}

// Positions follow the child list, so in a new store 0 is SetType, 10 is SetLoadCallback and 11
// gives the empty string.
std::string C_DataSetParameter::GetName(std::size_t index) const
{
    const auto children = m_tree->GetChildList();
    if (index >= children.size())
        return std::string();
    return std::next(children.begin(), static_cast<std::ptrdiff_t>(index))->get()->GetName().toLatin1().toStdString();
}

std::shared_ptr<RTE::Parameter::C_Node> C_DataSetParameter::GetChild(const std::string& key) const
{
    return m_tree->FindChild(KeyText(key));
}

} // namespace SetApi
