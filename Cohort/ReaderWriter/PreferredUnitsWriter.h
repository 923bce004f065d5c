#pragma once

#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/PreferredUnits.h"

#include <QString>
#include <QXmlStreamWriter>

namespace SetApi::Private {

// Writes a ".units" file image after image: a record for an image with preferred units, nothing
// for one without. The file takes its place when the writer ends, only when every byte of it
// was written.
class PreferredUnitsWriter
{
public:
    explicit PreferredUnitsWriter(const QString& basePath);
    PreferredUnitsWriter(const PreferredUnitsWriter&) = delete;
    PreferredUnitsWriter& operator=(const PreferredUnitsWriter&) = delete;
    // Ends the document; a failure is logged.
    ~PreferredUnitsWriter();

    QString fileName() const { return m_fileName; }

    void open();
    void append(const RTE::PreferredUnits& units);
    void nextImage();

private:
    void verifyOpen() const;

    QString m_fileName;
    RTE::FileSystem::SaveFile m_file;
    QXmlStreamWriter m_writer;
    unsigned int m_image = 0;
};

} // namespace SetApi::Private
