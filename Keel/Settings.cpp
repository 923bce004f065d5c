/*
 * Translates plain values to text and back for a tree of named settings nodes. Set writes a single
 * child and AppendCollectionItem adds to a collection; both hand the text and a class name to
 * SetChild. The Get specializations work the other way, on the node's own value, and ask GetValue
 * for the same class name. Text formats and class names therefore have to stay matched between the
 * writing and the reading half. Lookups of child nodes also sort out whether a failure comes from
 * a missing setting or from an impossible name.
 */
#include "Keel/Settings.h"

#include "Keel/SettingsDomElem.h"
#include "Keel/StorageErrors.h"

#include <cmath>
#include <limits>

namespace Storage {

namespace {

// These names are the type tags in the stored data, used by the writers and by the matching Get.
// The unsigned 32-bit one is the only one spelled with "_t".
const QString classInt8 = QStringLiteral("int8");
const QString classChar = QStringLiteral("char");
const QString classUInt8 = QStringLiteral("uint8");
const QString classInt16 = QStringLiteral("int16");
const QString classUInt16 = QStringLiteral("uint16");
const QString classInt32 = QStringLiteral("int32");
const QString classUInt32 = QStringLiteral("uint32_t");
const QString classFloat = QStringLiteral("float");
const QString classDouble = QStringLiteral("double");
const QString classString = QStringLiteral("string");
const QString classInt64 = QStringLiteral("int64");
const QString classUInt64 = QStringLiteral("uint64");
const QString classBool = QStringLiteral("bool");

// Lower case is enough, because IsValidSettingsName lowers the name before it looks here.
const QString nameStartCharacters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString nameCharacters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789_");
// XML reserves names that begin with these letters in any case.
const QString reservedNamePrefix = QStringLiteral("xml");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The 15 digits of the written form can round the largest doubles beyond the range;
// such a text stands for the largest double of its sign, not for an error.
double parseDouble(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return value;
    if (std::isinf(value))
        return std::copysign(std::numeric_limits<double>::max(), value);
    // Any other text that is not a number reads as 0.
    return 0.0;
}

} // namespace

// Accepts a letter followed by letters, digits or underscores, in either case: "TopLeft" and "M1"
// pass, while "1M", "_a", "a-b" and "XmlData" do not.
bool IsValidSettingsName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QString lower = name.toLower();
    if (!nameStartCharacters.contains(lower.front()))
        return false;
    for (qsizetype i = 1; i < lower.size(); ++i) {
        if (!nameCharacters.contains(lower.at(i)))
            return false;
    }
    return !lower.startsWith(reservedNamePrefix);
}

// Only version 1 is accepted. A mismatch is already reported on the node when this returns false,
// so the caller need not report it again.
bool IsSupportedVersion(const Settings& node)
{
    if (node.GetVersion() == 1)
        return true;
    ReportUnsupportedVersion(node);
    return false;
}

void ReportUnsupportedVersion(const Settings& node)
{
    node.Report(QStringLiteral("Not supported version (%0)").arg(node.GetVersion()));
}

Settings::~Settings() = default;

// As in all the Set overloads, a key that already holds a collection is left as it is, without an
// error. The last two arguments of SetChild mark a single child, with index 0.
void Settings::Set(const QString& key, signed char value)
{
    if (!IsCollection(key))
        SetChild(key, classInt8, QString::number(int(value)), false, 0);
}

void Settings::Set(const QString& key, char value)
{
    // Going through unsigned char gives 0 to 255 whether or not the platform's char is signed:
    // char(-1) is written as "255", and Get<char> turns it back into -1.
    if (!IsCollection(key))
        SetChild(key, classChar, QString::number(unsigned(static_cast<unsigned char>(value))), false, 0);
}

void Settings::Set(const QString& key, unsigned char value)
{
    if (!IsCollection(key))
        SetChild(key, classUInt8, QString::number(unsigned(value)), false, 0);
}

void Settings::Set(const QString& key, short value)
{
    if (!IsCollection(key))
        SetChild(key, classInt16, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, unsigned short value)
{
    if (!IsCollection(key))
        SetChild(key, classUInt16, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, int value)
{
    if (!IsCollection(key))
        SetChild(key, classInt32, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, unsigned int value)
{
    if (!IsCollection(key))
        SetChild(key, classUInt32, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, float value)
{
    // Nine significant digits identify every float, so ten bring back the same value.
    if (!IsCollection(key))
        SetChild(key, classFloat, QString::number(double(value), 'g', 10), false, 0);
}

void Settings::Set(const QString& key, double value)
{
    // Fifteen digits keep decimal input short, 0.1 staying "0.1", but do not tell all doubles
    // apart: 0.1 + 0.2 is written as "0.3". Changing the count also affects parseDouble.
    if (!IsCollection(key))
        SetChild(key, classDouble, QString::number(value, 'g', 15), false, 0);
}

void Settings::Set(const QString& key, const QString& value)
{
    if (!IsCollection(key))
        SetChild(key, classString, value, false, 0);
}

void Settings::Set(const QString& key, long long value)
{
    if (!IsCollection(key))
        SetChild(key, classInt64, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, unsigned long long value)
{
    if (!IsCollection(key))
        SetChild(key, classUInt64, QString::number(value), false, 0);
}

void Settings::Set(const QString& key, bool value)
{
    if (!IsCollection(key))
        SetChild(key, classBool, boolText(value), false, 0);
}

// The current item count serves as the new index, so items are added at the end and the first one
// gets index 0. The value texts must match those of Set, since the same Get specializations read
// them.
void Settings::AppendCollectionItem(const QString& key, signed char value)
{
    SetChild(key, classInt8, QString::number(int(value)), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, unsigned char value)
{
    SetChild(key, classUInt8, QString::number(unsigned(value)), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, short value)
{
    SetChild(key, classInt16, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, unsigned short value)
{
    SetChild(key, classUInt16, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, int value)
{
    SetChild(key, classInt32, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, unsigned int value)
{
    SetChild(key, classUInt32, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, float value)
{
    SetChild(key, classFloat, QString::number(double(value), 'g', 10), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, double value)
{
    SetChild(key, classDouble, QString::number(value, 'g', 15), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, const QString& value)
{
    SetChild(key, classString, value, true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, long long value)
{
    SetChild(key, classInt64, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, unsigned long long value)
{
    SetChild(key, classUInt64, QString::number(value), true, GetNextCollectionIndex(key));
}

void Settings::AppendCollectionItem(const QString& key, bool value)
{
    SetChild(key, classBool, boolText(value), true, GetNextCollectionIndex(key));
}

// Returns an empty pointer when the key already holds a single node, so the caller has to test the
// result before using it.
std::shared_ptr<Settings> Settings::AppendCollectionNode(const QString& key)
{
    if (Contains(key) && !IsCollection(key))
        return {};
    return CreateChild(key, true, GetNextCollectionIndex(key));
}

std::shared_ptr<Settings> Settings::CreateNode(const QString& key)
{
    // Refuse a bad key before anything of the old content is dropped.
    Private::SettingsDomElem::VerifyKey(key);
    // An existing single node is removed so that its old content does not carry over into the new
    // one. A collection is not removed here.
    if (Contains(key) && !IsCollection(key))
        Remove(key);
    return CreateChild(key, false, 0);
}

std::shared_ptr<Settings> Settings::GetNode(const QString& key) const
{
    try {
        // The name is examined only after a lookup has failed. A well-formed key rethrows the
        // original error, while a key that could never name a setting gives InvalidSettingsName
        // instead.
        return GetChild(key, false, 0);
    } catch (const NotExistingSetting&) {
        if (IsValidSettingsName(key))
            throw;
        RTE_THROW(InvalidSettingsName, key);
    }
}

std::shared_ptr<const Settings> Settings::GetCollectionNode(const QString& key, unsigned long long index) const
{
    try {
        return GetChild(key, true, index);
    } catch (const NotExistingSetting&) {
        if (IsValidSettingsName(key))
            throw;
        RTE_THROW(InvalidSettingsName, key);
    }
}

// Yields an empty string instead of throwing when the key is missing or holds a collection; the
// overload with an index does the same for a single node or an index past the end.
QString Settings::GetClass(const QString& key) const
{
    if (!Contains(key) || IsCollection(key))
        return {};
    return GetChild(key, false, 0)->GetClass();
}

QString Settings::GetClass(const QString& key, unsigned long long index) const
{
    if (!Contains(key) || !IsCollection(key) || index >= Count(key))
        return {};
    return GetChild(key, true, index)->GetClass();
}

// Searches in index order and returns the first item of that class, or an empty pointer if there
// is none or the key is no collection.
std::shared_ptr<Settings> Settings::findCollectionNode(const QString& key, const QString& className)
{
    if (!IsCollection(key))
        return {};
    for (unsigned long long i = 0; i < Count(key); ++i) {
        auto item = GetChild(key, true, i);
        if (item->GetClass() == className)
            return item;
    }
    return {};
}

// A missing key and a key with a single node both give 0.
unsigned long long Settings::GetNextCollectionIndex(const QString& key) const
{
    return Contains(key) && IsCollection(key) ? Count(key) : 0;
}

template <>
signed char Settings::Get<signed char>() const
{
    // Text that is not an integer reads as 0, and a number too large for the type is cut to its
    // low bits: "300" gives 44. The other 8- and 16-bit types behave alike.
    return static_cast<signed char>(GetValue(classInt8).toInt());
}

template <>
char Settings::Get<char>() const
{
    return static_cast<char>(GetValue(classChar).toUInt() & 0xFFu);
}

template <>
unsigned char Settings::Get<unsigned char>() const
{
    return static_cast<unsigned char>(GetValue(classUInt8).toUInt() & 0xFFu);
}

template <>
short Settings::Get<short>() const
{
    return static_cast<short>(GetValue(classInt16).toInt());
}

template <>
unsigned short Settings::Get<unsigned short>() const
{
    return static_cast<unsigned short>(GetValue(classUInt16).toUInt() & 0xFFFFu);
}

template <>
int Settings::Get<int>() const
{
    // Text that is no number, or one outside the 32-bit range, reads as 0.
    return GetValue(classInt32).toInt();
}

template <>
unsigned int Settings::Get<unsigned int>() const
{
    return GetValue(classUInt32).toUInt();
}

template <>
float Settings::Get<float>() const
{
    // The overflow handling of parseDouble has no counterpart here: with ten digits the largest
    // float is written as 3.402823466e+38, which is rounded down and stays in range.
    return GetValue(classFloat).toFloat();
}

template <>
double Settings::Get<double>() const
{
    return parseDouble(GetValue(classDouble));
}

template <>
QString Settings::Get<QString>() const
{
    return GetValue(classString);
}

template <>
long long Settings::Get<long long>() const
{
    return GetValue(classInt64).toLongLong();
}

template <>
unsigned long long Settings::Get<unsigned long long>() const
{
    return GetValue(classUInt64).toULongLong();
}

template <>
bool Settings::Get<bool>() const
{
    // Only the exact text "true" counts; "True" and "1" read as false.
    return GetValue(classBool) == QLatin1String("true");
}

} // namespace Storage
