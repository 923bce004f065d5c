#pragma once

#include <QString>

// Class names and keys of the small settings files and serialised values; each is
// defined by the unit of the class that reads and writes it.
namespace DataObjects {

// Offset calibration file of the add-offset transformer.
extern const QString AddOffsetSettingsName;
extern const QString OffsetKey;

// Binning calibration file of the binning transformer.
extern const QString BinnerSettingsName;
extern const QString XBinningKey;
extern const QString YBinningKey;

// A 16-bit RGB colour.
extern const QString Rgb16ClassName;
extern const QString RedKey;
extern const QString GreenKey;
extern const QString BlueKey;

} // namespace DataObjects

namespace DataObjects::TrackFilter {

// A track-filter parameter.
extern const QString ParameterClassName;
extern const QString ModeKey;
extern const QString TypeKey;
extern const QString RangeLowerKey;
extern const QString RangeUpperKey;
extern const QString InvertRangeKey;
extern const QString ScalarFieldNameKey;
extern const QString UnitKey;

} // namespace DataObjects::TrackFilter
