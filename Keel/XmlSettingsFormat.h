#pragma once

#include <QSettings>

namespace RTE {

// Qt's settings format "xml": only asked for the file path it would give; reading and
// writing through it always fail. Registered once, at load.
QSettings::Format XmlSettingsFormat();

} // namespace RTE
