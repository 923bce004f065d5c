#pragma once

#include "Cohort/I_RecordingWriter.h"
#include "Cohort/I_Set.h"
#include "Cohort/StreamSetIndex.h"
#include "Cohort/WriterNameBuilder.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace DataObjects {
class FrameTransformer;
}

namespace SetApi {

class I_StreamSetConfiguration
{
public:
    I_StreamSetConfiguration() = default;
    I_StreamSetConfiguration(const I_StreamSetConfiguration&) = default;
    I_StreamSetConfiguration(I_StreamSetConfiguration&&) = default;
    I_StreamSetConfiguration& operator=(const I_StreamSetConfiguration&) = default;
    I_StreamSetConfiguration& operator=(I_StreamSetConfiguration&&) = default;
    virtual ~I_StreamSetConfiguration() = default;

    virtual QString registerWriter(I_RecordingWriter& writer, const ContentPurpose& purpose) = 0;
    virtual QString registerTransformer(const DataObjects::FrameTransformer& transformer,
                                        const ContentPurpose& purpose) = 0;
};

// Creates a stream set on disk, hands every stream writer of a recording its file prefix in the
// set folder, and keeps the index of the readers and transformers that read the streams back.
class StreamSetConfiguration : public I_StreamSetConfiguration
{
public:
    enum FrameWriterContext
    {
        CameraContext = 0,
        FrameContext = 1,
        MaskContext = 2,
        ScalarFieldContext = 3,
    };

    StreamSetConfiguration();

    // The set folder and the ".set" file beside it; an existing ".set" file is left as it is and
    // refused.
    void createSet(const QString& path, I_Set::E_SetType type, const QString& comments, const QString& extraText,
                   const QString& identifier, const QString& title);
    void createSet(const QString& path, const QString& rawDataFolder, I_Set::E_SetType type, const QString& comments,
                   const QString& extraText, const QString& identifier);
    void createRecordingSet(const QString& path, const QString& comments, const QString& extraText,
                            const QString& title);

    QString registerWriter(I_RecordingWriter& writer, const ContentPurpose& purpose) override;
    QString registerTransformer(const DataObjects::FrameTransformer& transformer,
                                const ContentPurpose& purpose) override;
    // "StreamSet.xml" when decoders are used or transformers registered, else "ReaderConfiguration.xml".
    void save() const;

    void setFrameWriterContext(int context);
    std::optional<QString> folderName() const;
    std::uint64_t getWriterCount() const;
    bool hasTraceWriters() const;

private:
    bool m_decodersUsed = false;
    bool m_transformersRegistered = false;
    bool m_traceWriters = false;
    std::optional<QString> m_folder;
    StreamSetIndex m_index;
    WriterNameBuilder m_names;
};

} // namespace SetApi
