/*
 * Builds small buffers in memory and compares the text that C_BufferDump makes of them, down to
 * tabs and trailing spaces. One test matches a complete dump of five different frames, under the
 * default locale and again under a German one; another varies the element type and searches the
 * text for the type and pixel lines. Because the match is exact, a change to number formats, order
 * or spacing in the dump has to be repeated in the expected strings.
 */
#include "Keel/tests/ProcessLocale.h"
#include "Stratum/C_BufferDump.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "TestSupport.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

namespace buffer_dump_test_file {

using namespace BufferApi;

namespace {

void SetText(I_Buffer& buffer, const std::string& name, const QString& value)
{
    dynamic_cast<I_Attribute<QString>*>(buffer.CreateAttribute(name, AT_STRING))->Set(value);
}

TEST(BufferDump, EmptyAndMissingBuffers)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // An empty buffer still prints both headings with a zero, whereas a null buffer gives no text
    // at all, so the two cases can be told apart.
    EXPECT_EQ(C_BufferDump(buffer.get()).ToString(), "Global Attributes: 0\nFrames: 0\n");
    EXPECT_EQ(C_BufferDump(nullptr).ToString(), "");
}

TEST(BufferDump, AttributesFramesScalesAndPixels)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    buffer->CreateAttribute("Count", AT_INT);
    buffer->CreateAttributePlane("Doubles", 2, 2, DT_DOUBLE);
    // The dump is expected in Latin-1: the accented letter becomes the single byte E9, and the
    // character outside that set becomes a question mark.
    SetText(*buffer, "Gain", QStringLiteral(u"caf\u00e9 \u4e2d"));
    buffer->CreateAttributePlane("Ints", 1, 1, DT_INT32);
    buffer->CreateAttributePlane("Weights", 16, 1, DT_FLOAT);
    buffer->CreateAttributePlane("Words", 2, 3, DT_WORD);

    I_FrameImage* image = buffer->CreateImageFrame(3, 2, 1, DT_DOUBLE);
    image->SetName("cam");
    image->SetScaleX(Mv::LinearScale(0.5, 1e-5, QStringLiteral("mm"), QStringLiteral("x axis")));
    // The values probe the fixed format of three decimals in a field of ten: 1234.5678 is rounded
    // to 1234.568, and 1e6 needs eleven characters and pushes past the field. The Min/Max line
    // uses the short form instead, hence 1e+06 there.
    const double pixels[] = {1.5, -2.25, 1234.5678, 0.0, 1e6, 7.0};
    for (unsigned i = 0; i < 6; ++i)
        image->SetPixel(i % 3, i / 3, 0, pixels[i]);
    buffer->CreateVectorFrame2C(2, 1, 1, 1, DT_FLOAT, 1, 1, 1);
    buffer->CreateRGBFrame(2, 2, 1);
    I_FrameImage* words = buffer->CreateImageFrame(2, 1, 1, DT_WORD);
    words->SetPixel(0, 0, 0, 5.0);
    words->SetPixel(1, 0, 0, 6.0);
    words->CreateMask();
    // Masking out the first pixel, value 5, takes it out of the statistics, hence Min= 6 and
    // Count= 1. The Pixel line ignores the mask and still prints both values.
    words->SetValid(0, 0, 0, false);
    buffer->CreateProfileFrame(1, 1, DT_FLOAT);

    // The blank before the line break separates the unit from an empty description, so it belongs
    // to the format.
    const std::string pixelScale = "1 0 [pixel] \n";
    const std::string axes = "\tX-Scale: " + pixelScale + "\tY-Scale: " + pixelScale + "\tZ-Scale: " + pixelScale;
    // Frames without a Pixel line show two tabs before "Components": the tab that would open the
    // pixel line is written anyway. For the RGB frame, Count= 12 is 2 x 2 pixels times three
    // colours.
    const std::string expected =
        "Global Attributes: 6\n"
        " Attribute: Count\n (unknown type)\n"
        " Attribute: Doubles\n (plane): 2 x 2 of type float\n"
        " Attribute: Gain\n (string): caf\xe9 ?\n"
        " Attribute: Ints\n (plane): 1 x 1 of type int32\n"
        " Attribute: Weights\n (plane): 16 x 1 of type float\n"
        " Attribute: Words\n (plane): 2 x 3 of type word\n"
        "Frames: 5\n"
        "Frame #0\n\tName: cam\n\tType: Double-Image\n\tSize: 3 x 2 x 1\n"
        "\tX-Scale: 0.5 1e-05 [mm] x axis\n\tY-Scale: " + pixelScale + "\tZ-Scale: " + pixelScale +
        "\tI-Scale: 1 0 [counts] \n"
        "\tMin= -2.25, Max= 1e+06, Count= 6\n"
        "\tPixel      1.500     -2.250   1234.568      0.000 1000000.000      7.000\n"
        "\tComponents: 1\n\t#0 Name: PIXEL\n"
        "Frame #1\n\tName: \n\tType: unknown\n\tSize: 2 x 1 x 1\n" + axes + "\tI-Scale: " + pixelScale +
        "\tMin= 0, Max= 0, Count= 0\n"
        "\t\tComponents: 4\n\t#0 Name: U0\n\t#1 Name: V0\n\t#2 Name: ACTIVE_CHOICE\n\t#3 Name: ENABLED\n"
        "Frame #2\n\tName: \n\tType: Image\n\tSize: 2 x 2 x 1\n" + axes + "\tI-Scale: 1 0 [counts] \n"
        "\tMin= 0, Max= 255, Count= 12\n"
        "\t\tComponents: 1\n\t#0 Name: PIXEL\n"
        "Frame #3\n\tName: \n\tType: Word-Image\n\tSize: 2 x 1 x 1\n" + axes + "\tI-Scale: 1 0 [counts] \n"
        "\tMin= 6, Max= 7, Count= 1\n"
        "\tPixel 5 6\n"
        "\tComponents: 2\n\t#0 Name: PIXEL\n\t#1 Name: MASK\n"
        "Frame #4\n\tName: \n\tType: unknown\n\tSize: 1 x 1 x 1\n" + axes + "\tI-Scale: 1 0 [] \n"
        "\tMin= 0, Max= 0, Count= 0\n"
        "\t\tComponents: 2\n\t#0 Name: XVALUES\n\t#1 Name: PROFILES\n";
    EXPECT_EQ(C_BufferDump(buffer.get()).ToString(), expected);

    // The same text under a locale with decimal comma and digit grouping.
    const GlobalLocaleGuard german(std::locale(std::locale::classic(), new GermanPunctuation));
    // Numbers must not follow the global locale: a stream that picked it up would write 1,500 for
    // 1.500 and could group the digits of 1000000.000.
    EXPECT_EQ(C_BufferDump(buffer.get()).ToString(), expected);
}

TEST(BufferDump, PixelLineOfEachElementType)
{
    struct Case
    {
        E_DataType type;
        unsigned sizeX, sizeY;
        std::string kind;
        // For element types that get no pixel line this holds the double tab before "Components",
        // which appears just when that line is absent.
        std::string line;
    };
    // The 4 x 3 word image shows the limit of the line: the first three columns of the first two
    // rows are printed, so neither 3 nor 20 appears. The 1 x 2 image has fewer columns and prints
    // just 0 and 10.
    for (const Case& c : {Case{DT_BYTE, 3, 2, "Byte-Image", "\tPixel 0 1 2 10 11 12\n"},
                          Case{DT_WORD, 4, 3, "Word-Image", "\tPixel 0 1 2 10 11 12\n"},
                          Case{DT_FLOAT, 3, 2, "Float-Image",
                               "\tPixel      0.000      1.000      2.000     10.000     11.000     12.000\n"},
                          Case{DT_FLOAT, 1, 2, "Float-Image", "\tPixel      0.000     10.000\n"},
                          Case{DT_INT32, 3, 2, "Image", "\t\tComponents"},
                          Case{DT_UINT32, 3, 2, "Image", "\t\tComponents"}}) {
        std::unique_ptr<I_Buffer> buffer(CreateBuffer());
        I_FrameImage* frame = buffer->CreateImageFrame(c.sizeX, c.sizeY, 1, c.type);
        // Each value encodes its position, tens for the row and units for the column, so 12 is x =
        // 2, y = 1 and swapped axes would show up.
        for (unsigned y = 0; y < c.sizeY; ++y)
            for (unsigned x = 0; x < c.sizeX; ++x)
                frame->SetPixel(x, y, 0, 10.0 * y + x);
        const std::string text = C_BufferDump(buffer.get()).ToString();
        // Matching from the tab to the line break keeps plain "Image" from being found inside
        // "Word-Image".
        EXPECT_NE(text.find("\tType: " + c.kind + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

} // namespace

} // namespace buffer_dump_test_file
