#pragma once

#include "Stratum/I_Buffer2File.h"

#include <QString>
#include <QVersionNumber>

#include <utility>
#include <vector>

namespace BufferApi {

I_Buffer* ImportBuffer(const QString& path, FileParameters parameters);
// Writes beside the target and replaces it only when the whole file was written.
// A buffer of which the file would hold only some frames is refused before anything is written.
void ExportBuffer(const I_Buffer* buffer, const QString& path, FileParameters parameters);
// Why exporting the buffer to the path would leave some of its frames out of the file (the
// export writes the frames of a file with one size, kind and element type), why an older
// buffer file cannot hold its element type, or why the file would not give back the choices
// (ChoiceCountRefusal) or the state of a vector (VectorStateRefusal); empty when none is so.
QString FramesLeftOutOfExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters = {});
// For an export whose caller picks no layout: sets "PlaneTable" where the file is IM7 or VC7, the
// single data block would not give back the state of a vector of the buffer (VectorStateRefusal)
// and the plane table, which holds both planes of the states, is read back (frames of four
// choices); leaves the parameters as they are otherwise.
void PickPlaneTableForVectorStates(const I_Buffer* buffer, const QString& path, FileParameters& parameters);
// Why the file would not give back an attribute of the buffer as itself: a file stores frame
// attributes as their name followed by the frame's number, and reads a name that ends in the
// number of one of its frames as that frame's attribute; the readers take some names as
// instructions (IM7::ReservedAttributeNames); the older files hold fewer kinds of arrays. Empty
// when it would give back all. The export refuses such a buffer before anything is written.
// With callersProvenance the buffer came from no read of a set, so that the provenance such a
// read gives (set, source, the path values of the file) is the caller's and is refused where a
// read of the file would not give it back; the export itself takes it for the set library's.
QString AttributeRefusedByExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters = {},
                                 bool callersProvenance = false);
// Why the file would not give back a typed scalar of the buffer: its name, element type or frames
// (TypedScalarNameRefusal), or its scale or values, which it cannot hold (it holds unsigned int
// values as unsigned short); empty when it would. The export refuses such a buffer before
// anything is written.
QString TypedScalarRefusedByExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters);
I_Buffer* GetImportInformation(const QString& path, unsigned& sizeX, unsigned& sizeY, unsigned& sizeZ,
                               unsigned& frameCount, bool withAttributes, QVersionNumber& version);
FileParameters GetImportParameters(const QString& path);
FileParameters GetExportParameters(const QString& path);
std::vector<std::pair<QString, QString>> GetListOfFiletypes();
bool IsFiletypeAvailable(const QString& fileType);

// Registration of this library's file types; the library's load and unload run them.
void RegisterFileTypes();
void DeregisterFileTypes();

} // namespace BufferApi
