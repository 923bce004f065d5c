/*
 * Defines the unit symbols as strings, each built from a single UTF-16 code unit.
 */
#include "Trellis/Unicode.h"

namespace Mv::Unicode {

const QString degree(QChar(0x00B0));
const QString micro(QChar(0x00B5));
const QString square(QChar(0x00B2));
const QString cube(QChar(0x00B3));
const QString superscriptFour(QChar(0x2074));
const QString cyrillicJa(QChar(0x042F));

} // namespace Mv::Unicode
