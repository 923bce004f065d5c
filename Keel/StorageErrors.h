/*
 * Declares the exceptions of the settings storage as a hierarchy, so that a handler can catch one
 * kind of problem or a whole group. SettingsError gathers the problems of single settings, and
 * scope and file problems sit beside it under StorageError. Details travel as members next to the
 * message, which spares handlers from parsing translated text.
 */
#pragma once

#include "Keel/Exception.h"

#include <QString>

namespace Storage {

// Catching this type does not cover EmptyObjectError and UnsupportedNodeTypeError, which derive
// directly from RTE::Exception.
class StorageError : public RTE::Exception
{
public:
    explicit StorageError(const QString& message = QString());
};

// A problem with one named setting; the name is kept beside the message.
class SettingsError : public StorageError
{
public:
    SettingsError(const QString& message, const QString& settingName);

    // Lets a handler that knows the setting fill in or correct the name before the exception
    // travels on.
    virtual void SetName(const QString& name);
    virtual QString GetName() const;

private:
    QString m_name;
};

// Adds no data of its own; handlers tell it apart by its type.
class InvalidSettingsName : public SettingsError
{
public:
    explicit InvalidSettingsName(const QString& settingName);
};

// The collection flag and index are not part of the message. The index is stored as given even
// when the flag is false.
class NotExistingSetting : public SettingsError
{
public:
    NotExistingSetting(const QString& settingName, bool isCollection, unsigned int collectionIndex);

    bool IsCollection() const { return m_isCollection; }
    unsigned int GetCollectionIndex() const { return m_collectionIndex; }

private:
    bool m_isCollection;
    unsigned int m_collectionIndex;
};

// The message names the setting but neither class, so the expected and actual class have to be
// read from the accessors.
class SettingHasWrongClass : public SettingsError
{
public:
    SettingHasWrongClass(const QString& settingName, const QString& expectedClass, const QString& actualClass);

    QString GetExpectedClass() const { return m_expectedClass; }
    void SetExpectedClass(const QString& expectedClass) { m_expectedClass = expectedClass; }
    QString GetActualClass() const { return m_actualClass; }
    void SetActualClass(const QString& actualClass) { m_actualClass = actualClass; }

private:
    QString m_expectedClass;
    QString m_actualClass;
};

class InvalidValue : public SettingsError
{
public:
    InvalidValue(const QString& className, const QString& key);

    QString className() const { return m_className; }
    QString key() const { return m_key; }

private:
    QString m_className;
    QString m_key;
};

// The message gives neither the class nor the version number; both are available through the
// accessors alone.
class InvalidVersion : public SettingsError
{
public:
    InvalidVersion(const QString& className, unsigned int version);

    QString className() const { return m_className; }
    unsigned int version() const { return m_version; }

private:
    QString m_className;
    unsigned int m_version;
};

class InvalidScopeOrContext : public StorageError
{
public:
    explicit InvalidScopeOrContext(const QString& message);
};

// The file name appears at the end of the message and is also kept separately.
class StorageFileError : public StorageError
{
public:
    StorageFileError(const QString& message, const QString& fileName);

    QString GetFileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// A null object handed to a writer that needs one.
class EmptyObjectError : public RTE::Exception
{
public:
    EmptyObjectError();
};

// The message is the type or class word that no writer or reader knows.
class UnsupportedNodeTypeError : public RTE::Exception
{
public:
    explicit UnsupportedNodeTypeError(const QString& typeName);
};

} // namespace Storage
