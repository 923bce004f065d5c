#pragma once

// Plot and profile buffers, IM7 files and shape collections of many items, shared by the tests
// and the benchmark of the readers of collections.

#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Image frames of one point each: y in row 0 and x in row 1 for plots, one row for profiles.
inline std::unique_ptr<BufferApi::I_Buffer> OnePointFrames(int frames, unsigned rows, const char* viewPlotMode)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferAttributes(buffer.get()).SetString("ViewPlotMode", QString::fromUtf8(viewPlotMode));
    for (int f = 0; f < frames; ++f) {
        BufferApi::I_FrameImage& frame = *buffer->CreateImageFrame(1, rows, 1, BufferApi::DT_FLOAT);
        for (unsigned row = 0; row < rows; ++row)
            frame.GetImagePlane(0)->SetValue(0, row, f + row);
    }
    return buffer;
}

inline std::unique_ptr<BufferApi::I_Buffer> PlotFrames(int frames)
{
    return OnePointFrames(frames, 2, "1");
}

inline std::unique_ptr<BufferApi::I_Buffer> ProfileFrames(int frames)
{
    return OnePointFrames(frames, 1, "0");
}

// The bytes of an IM7 file as the writer makes it from the buffer.
inline std::vector<char> IM7Bytes(const BufferApi::I_Buffer& buffer)
{
    char* data = nullptr;
    std::size_t size = 0;
    FILE* file = open_memstream(&data, &size);
    BufferApi::WriteBufferIM7(&buffer, file, 0, false);
    std::fclose(file);
    std::vector<char> bytes(data, data + size);
    std::free(data);
    return bytes;
}

inline std::unique_ptr<BufferApi::I_Buffer> ReadIM7(std::vector<char> bytes)
{
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), file, {});
    std::fclose(file);
    return buffer;
}

// A settings document whose node "Overlay" holds that many rectangles.
inline QString ShapesText(int shapes)
{
    QString text = QStringLiteral("<root><Overlay class=\"Shapes\">\n");
    for (int i = 0; i < shapes; ++i)
        text += QStringLiteral("<Shape index=\"%1\" class=\"Rectangle\"><Name class=\"string\" value=\"s%1\"/>"
                               "<TopLeftPoint class=\"point2D\"><X class=\"double\" value=\"1\"/>"
                               "<Y class=\"double\" value=\"2\"/></TopLeftPoint></Shape>\n")
                    .arg(i);
    return text + QStringLiteral("</Overlay></root>");
}
