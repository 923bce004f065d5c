#pragma once

// The file type "LOCKPROBE": its import and export note whether the thread that runs them
// holds the interpreter lock, and end as the test asks. A file that reads "throw <kind>
// <message>" makes the import throw that exception (the kinds of throwing.h); "warn" gives a
// buffer whose attribute has no array form, which the decode warns about; anything else a
// buffer of one 2 x 2 image. The export throws what its buffer's text attribute "Throw"
// names the same way, and otherwise writes "exported".

#include "Keel/PluginFactory.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Buffer2File.h"
#include "foreign_plane.h"
#include "throwing.h"

#include <Python.h>

#include <QString>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace brindle::probe {

// 1 when the last import or export ran with the interpreter lock held, 0 when without, -1
// before the first.
inline std::atomic<int> lockHeldInLastCall{-1};

// "throw <kind> <message>": throws that exception; other texts return.
inline void throwAsAsked(const std::string& text)
{
    const std::string prefix = "throw ";
    if (text.rfind(prefix, 0) != 0)
        return;
    const std::string rest = text.substr(prefix.size());
    const auto blank = rest.find(' ');
    throwException(rest.substr(0, blank), blank == std::string::npos ? std::string() : rest.substr(blank + 1));
}

class LockProbeFile final : public BufferApi::I_Buffer2File
{
public:
    std::string GetPluginType() const override { return "LOCKPROBE"; }
    std::string GetPluginDescription() const override { return "test file type that notes the interpreter lock"; }
    BufferApi::FileParameters GetExportParameters() const override { return {}; }
    BufferApi::FileParameters GetImportParameters() const override { return {}; }

    BufferApi::I_Buffer* ImportInformation(FILE*, const QString&, unsigned&, unsigned&, unsigned&, unsigned&,
                                           bool) override
    {
        return nullptr;
    }

    BufferApi::I_Buffer* Import(FILE* file, BufferApi::FileParameters&) override
    {
        lockHeldInLastCall = PyGILState_Check();
        std::string text;
        char chunk[256];
        for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            text.append(chunk, read);
        throwAsAsked(text);
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(BufferApi::DT_WORD, 2, 2, 1));
        buffer->AddFrame(frame.release());
        if (text == "warn")
            buffer->AddAttribute(new BoolPlaneAttribute("p", 2, 2));
        return buffer.release();
    }

    void Export(const BufferApi::I_Buffer* buffer, FILE* file, BufferApi::FileParameters&) override
    {
        lockHeldInLastCall = PyGILState_Check();
        const auto& attributes = buffer->GetAttributes();
        if (const auto entry = attributes.find("Throw"); entry != attributes.end())
            if (const auto* text = dynamic_cast<const BufferApi::I_Attribute<QString>*>(entry->second))
                throwAsAsked("throw " + text->Get().toStdString());
        std::fputs("exported", file);
    }

    static std::unique_ptr<RTE::I_Plugin> Create(RTE::I_CreationContext*)
    {
        return std::make_unique<LockProbeFile>();
    }
};

inline void registerLockProbe()
{
    RTE::C_PluginFactory::GetInstance().RegisterPlugin(BufferApi::I_Buffer2File::Category, "LOCKPROBE",
                                                       "test file type that notes the interpreter lock",
                                                       &LockProbeFile::Create);
}

} // namespace brindle::probe
