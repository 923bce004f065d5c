#pragma once

#include "Cohort/ReaderWriter/I_ScaleReader.h"
#include "Cohort/ReaderWriter/ReaderPlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace SetApi {

// The reader plug-in "ScaleReaderV1": loads a ".scales" file and answers the scales of any image
// from the first entry whose range holds it.
class C_ScaleReader : public Private::ReaderPlugin<C_ScaleReader, I_ScaleReader>
{
public:
    static constexpr const char* Category = "Cohort.Recording.ScaleReader";
    static constexpr const char* PluginName = "ScaleReaderV1";
    static constexpr const char* Description = "Reader for scales.";

    C_ScaleReader();
    C_ScaleReader(const C_ScaleReader& other);
    C_ScaleReader& operator=(const C_ScaleReader& other);
    ~C_ScaleReader() override;

    // Appends the entries of basePath + ".scales" to those held.
    void Open(const QString& basePath) override;
    void ReadScales(unsigned int imageIndex, Mv::LinearScale& x, Mv::LinearScale& y, Mv::LinearScale& z,
                    Mv::LinearScale& i) override;
    void Close() override;


private:
    struct Entry
    {
        unsigned int first = 0;
        unsigned int last = 4294967295u;
        Mv::LinearScale x, y, z, i;
    };

    std::vector<Entry> m_entries;
    // Every range is whole and starts after the one before: lookups search by halves.
    bool m_ordered = true;
};

} // namespace SetApi
