#pragma once

#include "Keel/OperatingSystem/SaveFile.h"
#include "Trellis/LinearScale.h"

#include <QString>
#include <QXmlStreamWriter>

namespace SetApi {

// Writes the ".scales" file of a base path: one set of scales for all images, or one set per
// range of images. The file takes its place when it is finished.
class C_ScaleWriter
{
public:
    explicit C_ScaleWriter(const QString& basePath = QString());
    C_ScaleWriter(const C_ScaleWriter&) = delete;
    C_ScaleWriter& operator=(const C_ScaleWriter&) = delete;
    // Finishes the file as Close does; a failure is logged.
    ~C_ScaleWriter();

    void SetDestination(const QString& basePath);
    void WriteScalesForAllImages(const Mv::LinearScale& x, const Mv::LinearScale& y, const Mv::LinearScale& z,
                                 const Mv::LinearScale& i);
    void WriteScalesForRangeOfImages(const Mv::LinearScale& x, const Mv::LinearScale& y, const Mv::LinearScale& i,
                                     unsigned int first, unsigned int last);
    void Close();

    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;

private:
    void Open();

    QString m_destination;
    RTE::FileSystem::SaveFile m_file;
    QXmlStreamWriter m_writer;
    bool m_finished = false;
};

} // namespace SetApi
