#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

namespace SetApi {

// The XML side file of a Cine recording: where the camera's raw file lies and which of its
// images the recording shows.
class CineMetaData
{
public:
    CineMetaData();

    // Elements that the file lacks keep their values; only an unreadable file and a malformed
    // image list throw, malformed XML ends the reading with what was read.
    void load(const QString& path);
    void load(QIODevice* device);
    // The file takes its place only when all of it was written.
    void store(const QString& path) const;
    void store(QIODevice* device) const;

    std::uint32_t imageCount() const;

    std::uint32_t version = 2;
    std::uint32_t frameCount = 0;
    QString rawDataPath = QStringLiteral(".");
    std::vector<std::int32_t> imageIndexList;

private:
    void indexMapFromString(const QString& text);
    QString indexMapToString() const;
};

} // namespace SetApi
