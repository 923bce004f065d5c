#pragma once

#include <QString>

// One-character symbols used to write units.
namespace Mv::Unicode {

extern const QString degree;          // U+00B0
extern const QString micro;           // U+00B5, the micro sign (not Greek mu)
extern const QString square;          // U+00B2
extern const QString cube;            // U+00B3
extern const QString superscriptFour; // U+2074
extern const QString cyrillicJa;      // U+042F

} // namespace Mv::Unicode
