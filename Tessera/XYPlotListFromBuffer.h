#pragma once

#include "Tessera/XYPlotList.h"

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

// The XY plots of a plot buffer, one per image frame: y from row 0 (with the uncertainties
// of its uncertainty component), x from row 1, named "Frame_<index>", with the frame's
// attributes; the buffer's attributes become the global ones. Points with a NaN value are
// missing, points masked in either row are invalid. Any other buffer gives an empty list.
XYPlotList XYPlotListFromBuffer(const BufferApi::I_Buffer& buffer);

} // namespace DataObjects
