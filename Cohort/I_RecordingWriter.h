#pragma once

#include <QString>

namespace SetApi {

// A stream writer as the stream set configuration registers it: where its files go, and which
// reader plug-in reads them back.
class I_RecordingWriter
{
public:
    I_RecordingWriter() = default;
    I_RecordingWriter(const I_RecordingWriter&) = default;
    I_RecordingWriter(I_RecordingWriter&&) = default;
    I_RecordingWriter& operator=(const I_RecordingWriter&) = default;
    I_RecordingWriter& operator=(I_RecordingWriter&&) = default;
    virtual ~I_RecordingWriter() = default;

    // The path prefix of the stream's files: the set folder, "/" and the stream's file prefix.
    virtual void SetDestination(const QString& destination) = 0;
    virtual QString GetCorrespondingReaderType() const = 0;
    virtual QString GetCorrespondingReaderName() const = 0;
    virtual QString GetFormatDescription() const = 0;
    virtual bool usesDecoders() const = 0;
    virtual bool writesTraces() const = 0;
};

} // namespace SetApi
