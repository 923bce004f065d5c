/*
 * Declares both ends of a scalar-field recording. The writer adds a field name and an intensity
 * scale to ImageWriter and keeps them from construction until Open, where the prefix first becomes
 * known. The reader offers the same two values next to the general frame-reader interface and
 * draws its frames from an IMS reader that it holds as a member. Name and scale belong to the
 * stream as a whole, not to single images or frames.
 */
#pragma once

// A scalar-field stream: an IMS stream of one named field per image, with the side file
// "<prefix>-0.sfn" that holds the field's name and intensity scale:
//   <ScalarField><Name Name="..."/><ScaleI Factor=".." Offset=".." Unit=".." Description=".."/></ScalarField>

#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/ImageWriter.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/ReaderPlugin.h"

#include "Trellis/LinearScale.h"

#include <QString>

namespace SetApi {

// One object describes one field: name and scale have no setters, so a second field needs a second
// writer.
class ScalarFieldWriter : public ImageWriter
{
public:
    // Throws RTE::VerificationFailed for an empty name, before any file exists.
    ScalarFieldWriter(unsigned int width, unsigned int height, unsigned int framesPerImage,
                      ImageWriter::E_BitsPerPixel bitsPerPixel, const QString& name,
                      const Mv::LinearScale& intensityScale, const QString& compressor);
    ~ScalarFieldWriter() override;

    // Writes the side file, then opens the IMS stream.
    void Open(const QString& prefix) override;
    void Close() override;

    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;

    // Static, so that the side file's path can be derived from a prefix without a writer object.
    static QString GetFilenameForScalarFieldName(const QString& prefix);

private:
    QString m_name;
    // A copy of its own, so the scale given to the constructor need not outlive the writer.
    Mv::LinearScale m_intensityScale;
};

// Lets callers reach name and scale through an interface, without knowing the plug-in class.
class I_ScalarFieldReader : public I_ImageFrameReader
{
public:
    virtual QString GetNameOfScalarField() const = 0;
    // Hands out a reference: a caller that needs the scale longer than the reader lives must copy
    // it.
    virtual const Mv::LinearScale& GetIntensityScale() const = 0;
};

// The reader plug-in "ScalarField": the side file's name and scale, the frames through an IMS
// frame reader.
class C_ScalarFieldReader : public Private::ReaderPlugin<C_ScalarFieldReader, I_ScalarFieldReader>
{
public:
    // These three are constant expressions, so they are ready even for code that runs during
    // static initialisation.
    static constexpr const char* Category = "Cohort.Recording.ScalarFieldFrameReader";
    static constexpr const char* PluginName = "ScalarField";
    static constexpr const char* Description = "Reader for scalar field data of type word, float or double.";

    using I_ImageFrameReader::LoadFrame;

    C_ScalarFieldReader();
    ~C_ScalarFieldReader() override;

    void Open(const QString& prefix) override;
    bool IsValidVersion() const override;
    unsigned int GetFrameWidth() const override;
    unsigned int GetFrameHeight() const override;
    QSize frameSize() const override;
    unsigned int GetFramesPerImageCount() const override;
    unsigned int GetImageCount() const override;
    // The type of the destination pointer selects the overload. Declaring LoadFrame here would
    // hide further overloads of the base, which is why the using-declaration above brings them
    // back into view.
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination) override;
    bool IsDataConsistent() const override;
    QList<QFileInfo> GetExternalDataFiles() const override;
    unsigned int GetFrameDepth() const override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, bool* destination) override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, double* destination) override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, float* destination) override;
    // The plane index stands between image and frame. All three are unsigned int, so the compiler
    // does not notice swapped arguments.
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex, bool* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   double* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   float* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   unsigned short* destination) override;
    bool IsWordData() const override;
    bool IsFloatData() const override;
    bool IsDoubleData() const override;
    bool IsBoolData() const override;
    QString GetNameOfScalarField() const override;
    const Mv::LinearScale& GetIntensityScale() const override;

private:
    ImsFrameReader m_frames;
    QString m_name;
    Mv::LinearScale m_intensityScale;
};

} // namespace SetApi
