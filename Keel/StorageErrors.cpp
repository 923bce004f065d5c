/*
 * Builds the messages and keeps the details of the storage exceptions. The texts are translated
 * while the exception is constructed, so they stay in the language that was active at that moment.
 * A named setting or file is appended to the message and also stored as a member.
 */
#include "Keel/StorageErrors.h"

#include <QCoreApplication>

namespace Storage {

namespace {

QString tr(const char* text)
{
    // The free function borrows the "QObject" context, so translations of these texts have to be
    // filed under that name.
    return QCoreApplication::translate("QObject", text);
}

QString withSettingName(const QString& message, const QString& name)
{
    // Both values go into one arg call, so a "%2" that happens to stand in the message is not
    // taken for a placeholder.
    return tr("%1 (Setting name: '%2')").arg(message, name);
}

} // namespace

StorageError::StorageError(const QString& message) : RTE::Exception(message) {}

SettingsError::SettingsError(const QString& message, const QString& settingName)
    : StorageError(withSettingName(message, settingName)), m_name(settingName)
{
}

void SettingsError::SetName(const QString& name)
{
    // Changes the stored name alone; the message keeps the name it was built with.
    m_name = name;
}

QString SettingsError::GetName() const
{
    return m_name;
}

InvalidSettingsName::InvalidSettingsName(const QString& settingName)
    : SettingsError(tr("Invalid settings name error."), settingName)
{
}

NotExistingSetting::NotExistingSetting(const QString& settingName, bool isCollection, unsigned int collectionIndex)
    : SettingsError(tr("Not existing setting error."), settingName)
    , m_isCollection(isCollection)
    , m_collectionIndex(collectionIndex)
{
}

SettingHasWrongClass::SettingHasWrongClass(const QString& settingName, const QString& expectedClass,
                                           const QString& actualClass)
    : SettingsError(tr("Setting has wrong class."), settingName)
    , m_expectedClass(expectedClass)
    , m_actualClass(actualClass)
{
}

// The message locates the value by class and key, and the setting name starts out empty until
// SetName gives one.
InvalidValue::InvalidValue(const QString& className, const QString& key)
    : SettingsError(tr("Found invalid/unsupported value in %1.%2").arg(className, key), QString())
    , m_className(className)
    , m_key(key)
{
}

InvalidVersion::InvalidVersion(const QString& className, unsigned int version)
    : SettingsError(tr("Invalid/unsupported version"), QString()), m_className(className), m_version(version)
{
}

InvalidScopeOrContext::InvalidScopeOrContext(const QString& message) : StorageError(message) {}

StorageFileError::StorageFileError(const QString& message, const QString& fileName)
    : StorageError(message + tr(" (File: %1)").arg(fileName)), m_fileName(fileName)
{
}

EmptyObjectError::EmptyObjectError() : RTE::Exception(tr("Empty object")) {}

UnsupportedNodeTypeError::UnsupportedNodeTypeError(const QString& typeName) : RTE::Exception(typeName) {}

} // namespace Storage
