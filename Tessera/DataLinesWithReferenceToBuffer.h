#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class DataLinesWithReference;

// Plot lines as a new buffer of image frames two rows high: row 0 the values of one line,
// row 1 its x values. Lines of type "NoRix XY-Plot" go in pairs (Y line, X line) per frame;
// lines of type "Flexura XY-Plot" one per frame over the reference data, with their contents
// and tags as frame attributes. Lines of neither type, of both types or without any line
// are refused.
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromDataLinesWithReference(const DataLinesWithReference& lines);

} // namespace DataObjects
