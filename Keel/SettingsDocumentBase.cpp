/*
 * Makes a whole document usable as a Settings node by passing the calls on to the root element
 * held by m_impl. The root is asked for on every call because loading replaces it. The typed Set
 * and Get members of Settings end in CreateChild, GetChild, SetChild or GetValue, so a value set
 * on the document becomes a child of the root.
 */
#include "Keel/SettingsDocumentBase.h"

namespace Storage::Private {

void SettingsDocumentBase::SetVersion(unsigned int version)
{
    m_impl.GetRoot().SetVersion(version);
}

unsigned int SettingsDocumentBase::GetVersion() const
{
    return m_impl.GetRoot().GetVersion();
}

void SettingsDocumentBase::SetClass(const QString& className)
{
    m_impl.GetRoot().SetClass(className);
}

QString SettingsDocumentBase::GetClass() const
{
    return m_impl.GetRoot().GetClass();
}

bool SettingsDocumentBase::IsClass(const QString& className) const
{
    return m_impl.GetRoot().IsClass(className);
}

void SettingsDocumentBase::Report(const QString& message) const
{
    // Const so that reads can report, as Settings::Get does when an object's key is missing.
    m_impl.GetRoot().Report(message);
}

bool SettingsDocumentBase::IsCollection(const QString& key) const
{
    return m_impl.GetRoot().IsCollection(key);
}

unsigned long long SettingsDocumentBase::Count(const QString& key) const
{
    return m_impl.GetRoot().Count(key);
}

bool SettingsDocumentBase::Contains(const QString& key) const
{
    return m_impl.GetRoot().Contains(key);
}

QStringList SettingsDocumentBase::GetChildrenNames() const
{
    return m_impl.GetRoot().GetChildrenNames();
}

void SettingsDocumentBase::Remove(const QString& key)
{
    m_impl.GetRoot().Remove(key);
}

void SettingsDocumentBase::Clear()
{
    m_impl.GetRoot().Clear();
}

QString SettingsDocumentBase::ToString() const
{
    // Gives the root element's own text, whereas SettingsDocument::GetContent writes out the whole
    // XML document.
    return m_impl.GetRoot().ToString();
}

std::shared_ptr<Settings> SettingsDocumentBase::CreateChild(const QString& key, bool isItem, unsigned long long index)
{
    return m_impl.GetRoot().CreateChild(key, isItem, index);
}

std::shared_ptr<Settings> SettingsDocumentBase::GetChild(const QString& key, bool isItem,
                                                     unsigned long long index) const
{
    // Settings reads a plain child with isItem false and index 0.
    return m_impl.GetRoot().GetChild(key, isItem, index);
}

void SettingsDocumentBase::SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                                unsigned long long index)
{
    m_impl.GetRoot().SetChild(key, classWord, value, isItem, index);
}

QString SettingsDocumentBase::GetValue(const QString& expectedClass) const
{
    return m_impl.GetRoot().GetValue(expectedClass);
}

} // namespace Storage::Private
