#pragma once

#include <QMetaType>

namespace Storage {
class Settings;
} // namespace Storage

namespace SetApi {

// One data item of a set or multi-set: its index inside its set and the index of the sub-set
// that holds it (0 for an ordinary set).
class SetIndex
{
public:
    SetIndex(unsigned long long setIndex = 0, unsigned long long subSetIndex = 0)
        : setIndex(setIndex), subSetIndex(subSetIndex)
    {
    }

    bool operator==(const SetIndex& other) const
    {
        return setIndex == other.setIndex && subSetIndex == other.subSetIndex;
    }
    bool operator!=(const SetIndex& other) const { return !(*this == other); }

    // The keys "SetIndex" and "SubSetIndex"; a missing key reads as 0.
    Storage::Settings& SerializeTo(Storage::Settings& settings) const;
    void DeserializeFrom(const Storage::Settings& settings);

    unsigned long long setIndex;
    unsigned long long subSetIndex;
};

} // namespace SetApi

namespace SetApi::Private {

// Makes the index known to Qt variants under "SetApi::SetIndex".
void registerSetIndexMetaType();

} // namespace SetApi::Private

Q_DECLARE_METATYPE(SetApi::SetIndex)
