/*
 * Gives document types the full settings interface over one SettingsDocImpl that lives inside the
 * object. The general queries and edits are public, while the child and value operations are
 * private overrides, so code holding this type cannot call them by name. Derived classes reach the
 * shared state directly through m_impl.
 */
#pragma once

#include "Keel/Settings.h"
#include "Keel/SettingsDocImpl.h"

namespace Storage::Private {

// A whole document seen as a settings node: every operation acts on its root element.
class SettingsDocumentBase : public Settings
{
public:
    SettingsDocumentBase() = default;
    SettingsDocumentBase(const SettingsDocumentBase&) = delete;
    SettingsDocumentBase& operator=(const SettingsDocumentBase&) = delete;

    void SetVersion(unsigned int version) override;
    unsigned int GetVersion() const override;
    void SetClass(const QString& className) override;
    QString GetClass() const override;
    bool IsClass(const QString& className) const override;
    void Report(const QString& message) const override;
    bool IsCollection(const QString& key) const override;
    unsigned long long Count(const QString& key) const override;
    bool Contains(const QString& key) const override;
    QStringList GetChildrenNames() const override;
    void Remove(const QString& key) override;
    void Clear() override;
    QString ToString() const override;
    // Non-null here, while an element node returns null, so the result tells the two apart. The
    // pointer leads into this object and dies with it.
    const SettingsDocImpl* GetDocImpl() const override { return &m_impl; }

    using Settings::GetClass;

protected:
    SettingsDocImpl m_impl;

private:
    std::shared_ptr<Settings> CreateChild(const QString& key, bool isItem, unsigned long long index) override;
    std::shared_ptr<Settings> GetChild(const QString& key, bool isItem, unsigned long long index) const override;
    void SetChild(const QString& key, const QString& classWord, const QString& value, bool isItem,
                  unsigned long long index) override;
    QString GetValue(const QString& expectedClass) const override;
};

} // namespace Storage::Private
