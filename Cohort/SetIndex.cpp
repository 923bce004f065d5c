/*
 * Stores both parts of a set index in settings and reads them back, and registers the type with
 * Qt.
 */
#include "Cohort/SetIndex.h"

#include "Keel/Settings.h"

namespace SetApi {

namespace {

// Writer and reader share these keys; after renaming one, values stored earlier would read as 0.
const QString SetIndexKey = QStringLiteral("SetIndex");
const QString SubSetIndexKey = QStringLiteral("SubSetIndex");

} // namespace

Storage::Settings& SetIndex::SerializeTo(Storage::Settings& settings) const
{
    settings.Set(SetIndexKey, setIndex);
    settings.Set(SubSetIndexKey, subSetIndex);
    return settings;
}

void SetIndex::DeserializeFrom(const Storage::Settings& settings)
{
    setIndex = settings.Get(SetIndexKey, 0ULL);
    subSetIndex = settings.Get(SubSetIndexKey, 0ULL);
}

} // namespace SetApi

namespace SetApi::Private {

void registerSetIndexMetaType()
{
    static_cast<void>(qRegisterMetaType<SetIndex>());
}

} // namespace SetApi::Private
