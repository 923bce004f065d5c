/*
 * Gives every set its default settings storage: the three calls hand the set's own GetPath() to
 * AdditionalSettings, so a derived set that supplies a path needs no settings code of its own.
 */
#include "Cohort/I_Set.h"

#include "Keel/Settings.h"

namespace SetApi {

I_Set::~I_Set() = default;

void I_Set::writeSettings(E_SettingsType type, const Storage::Settings& settings, const QString& context,
                          bool overwrite)
{
    AdditionalSettings::write(GetPath(), type, settings, context, overwrite);
}

std::unique_ptr<Storage::Settings> I_Set::readSettings(E_SettingsType type, const QString& context) const
{
    return AdditionalSettings::read(GetPath(), type, context);
}

bool I_Set::hasSettings(E_SettingsType type, const QString& context) const
{
    return AdditionalSettings::exists(GetPath(), type, context);
}

} // namespace SetApi
