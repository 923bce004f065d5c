#pragma once

#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <QString>

#include <cstdio>

namespace BufferApi {

class I_Buffer;

// What the export analysis finds in a buffer; all taken from frame 0.
struct IM7Analysis
{
    unsigned sizeX = 0;
    unsigned sizeY = 0;
    unsigned sizeZ = 0;
    unsigned frameCount = 1;  // the leading run of frames like frame 0; only these are stored
    unsigned deletable = 0;   // deletable components of frame 0
    unsigned gridX = 1;
    unsigned elementBytes = 0; // bytes of one grid point of one plane in the single data block
    int bufferFormat = 0;
};

// Refuses what IM7 cannot hold, with the messages every buffer-file export shares. A write analyses
// its buffer once and gives the result to each check below that takes it.
IM7Analysis AnalyseBufferForIM7(const I_Buffer* buffer);

// The pack type stored for a requested one ("PackType") and a buffer format.
BufferPackType_t EffectivePackType(int requested, int bufferFormat);

// The version that the header of a written file names: 10.2 for the plane-table layout and pack
// type 20, which readers before it cannot read, else 0.0.
IM7::FormatVersion WrittenVersion(int requestedPackType, bool planeTable);

// Why a file of the given format would leave frames of the buffer out: the first frame
// beyond the analysis' leading run and what sets it apart from frame 0. Empty when none is.
QString FramesLeftOut(const I_Buffer* buffer, const IM7Analysis& analysis, const QString& format);

// Why the file would not give back the state of a vector of the buffer. The single data block
// holds enabled and active choice of vectors of several choices in one value (ActiveChoiceSlot),
// so that a disabled vector has the choice 0 and an enabled one a choice in -1 ... 999999; the
// plane-table layout stores both planes. No layout holds the active choice of one-choice vectors,
// whose choice must be 0, and the older vector files hold no enabled flag of them: they read a
// vector back enabled where a component is other than 0 (EnabledByComponents), so a disabled one
// must hold 0 there (an enabled one whose components are 0 is written, and reads back disabled).
// Empty when none of these is so.
QString VectorStateRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, const QString& format);

// Why the file would not give back the choices of the buffer's vectors: readers make frames of one or
// four choices. Empty when the frames have one or four, and for buffers of other frames.
QString ChoiceCountRefusal(const I_Buffer* buffer, bool planeTable, const QString& format);

// Why the older buffer files cannot hold the buffer's element type (double pixels); empty when they can.
QString OlderFormElementRefusal(const I_Buffer* buffer, const QString& format);

// Checks everything a write could refuse, before anything is written; the format names the
// file in the refusals of frames and attributes; the older form is that of the older buffer files.
void ValidateBufferForIM7(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, bool olderForm,
                          const QString& format);

// What the checks of attribute names know of the file that the buffer is written to: its frames,
// form and layout, and the buffer attributes that change what a read makes of others. The
// buffer's provenance counts as the set library's, and the path is not known.
IM7::AttributeTagFile AttributeTagFileOf(const I_Buffer* buffer, const IM7Analysis& analysis, bool olderForm,
                                         bool planeTable, const QString& format);

// Why an attribute of the buffer, written as a tag under its name (the name followed by the
// frame's number for frame attributes) or left out of the file, would not come back as itself;
// empty when every one would. The writer's own tags (frame scales) are not asked.
QString AttributeRefusal(const I_Buffer* buffer, const IM7::AttributeTagFile& file);

// Why the file would not give back a component of the buffer beside those of the frames' kind
// as itself: it holds them as typed scalars, which are named "TS:" and a name, of the element
// types that its records hold, the same in every frame (the older files none but the peak ratio of
// vectors of several choices), and holds the enabled flags of one-choice vectors under
// "TS:isValid" in the single-block layout. Empty when it gives back all.
QString TypedScalarNameRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable, bool olderForm,
                               const QString& format);

// Why the file cannot hold the scale of one of the buffer's typed scalars (its record has a
// fixed size; in the plane-table layout it holds the unit and description as Latin-1 texts only);
// empty when it holds them all. Frame scales are not asked: tags keep them in full.
QString TypedScalarScaleRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable);

// Why the file cannot hold the values of one of the buffer's typed scalars: it holds those of
// unsigned int and other element types as unsigned short, so each must lie in 0 ... 65535, and
// the plane-table layout holds no such types; empty when it holds them all. The format names the
// file in the message.
QString TypedScalarValueRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, bool planeTable,
                                const QString& format);

// Writes the whole file at the stream's position. The buffer is not changed.
void WriteBufferIM7(const I_Buffer* buffer, FILE* file, int requestedPackType, bool planeTable);

// All planes of the first frameCount frames as one data block.
void WriteSingleDataBlock(const I_Buffer* buffer, FILE* file, unsigned frameCount, BufferPackType_t packType,
                          unsigned elementBytes);

// 0 when written, -2 for a pack type above 20 (nothing written), -1 when memory runs out.
int WriteDataBlock(FILE* file, const void* data, std::size_t bytes, BufferPackType_t packType, unsigned columns,
                   bool withPrefix, bool byteData);

// The tag list; the older form is the one the older buffer files carry.
void WriteExtendedHeader(const I_Buffer* buffer, FILE* file, bool olderForm);

} // namespace BufferApi
