#include "Tessera/DataLineTypeTags.h"
#include "Tessera/DataLinesWithReference.h"
#include "Tessera/PlotDataExtraction.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace plot_data_extraction_test_file {

using namespace DataObjects;

namespace {

// Two lines over the axis 0, 1, 2 scaled by 10; line 0 scaled by 2 with flags 1, 0, 1.
DataLinesWithReference TwoLines(bool errors)
{
    ReferenceData reference(Mv::LinearScale(10.0), 3);
    for (std::size_t i = 0; i < 3; ++i)
        reference.SetUnscaledValue(i, double(i));
    DataLinesWithReference lines(DataLineTypeTags::FlexuraXYPlot, reference);
    // The raw values 1, 2, 3 become 2, 4, 6 through this scale, so a result that skips the scaling
    // is noticed.
    DataLine first(Mv::LinearScale(2.0), {}, 0, errors);
    if (errors)
        first.AppendUnscaled(std::vector<double>{1, 2, 3}, std::vector<unsigned char>{1, 0, 1},
                             std::vector<double>{0.5, 0.5, 0.5});
    else
        first.AppendUnscaled(std::vector<double>{1, 2, 3}, std::vector<unsigned char>{1, 0, 1});
    lines.AppendDataLine(first);
    // This line has no flags array but a single true for its points; it also makes index 1 valid
    // for the test of the mode.
    DataLine second(Mv::LinearScale(), {}, 0, false);
    second.AppendUnscaled(std::vector<double>{7, 8, 9}, true);
    lines.AppendDataLine(second);
    return lines;
}

TEST(PlotDataExtraction, AllOrValidPointsWithoutErrorValues)
{
    for (bool errors : {false, true}) {
        const DataLinesWithReference lines = TwoLines(errors);
        const XYData all = ExtractXYDataFromPlotData(lines, 0, XYDataExtractionMode::AllPoints);
        EXPECT_EQ(all.GetXData(), (QList<double>{0, 10, 20}));
        EXPECT_EQ(all.GetYData(), (QList<double>{2, 4, 6}));
        // The stored errors of 0.5 are not handed over: the list holds zeros with or without them,
        // and only HasErrors tells the two inputs apart.
        EXPECT_EQ(all.GetErrors(), (QList<double>{0, 0, 0}));
        EXPECT_EQ(all.HasErrors(), errors);
        EXPECT_EQ(all.GetTitle(), QStringLiteral(" [] vs.  []"));

        const XYData valid = ExtractXYDataFromPlotData(lines, 0, XYDataExtractionMode::ValidPoints);
        // Flag 0 at index 1 drops x = 10 together with y = 4, so the lists stay aligned.
        EXPECT_EQ(valid.GetXData(), (QList<double>{0, 20}));
        EXPECT_EQ(valid.GetYData(), (QList<double>{2, 6}));
        EXPECT_EQ(valid.GetErrors(), (QList<double>{0, 0}));
        EXPECT_EQ(valid.HasErrors(), errors);
    }
}

TEST(PlotDataExtraction, IndexIsTestedBeforeTheMode)
{
    const DataLinesWithReference lines = TwoLines(false);
    const auto unknown = static_cast<XYDataExtractionMode>(7);
    // Index 2 is one past the last line and the mode is unknown too, so the exception type shows
    // which test comes first.
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { ExtractXYDataFromPlotData(lines, 2, unknown); }),
              QStringLiteral("Invalid data line index."));
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { ExtractXYDataFromPlotData(lines, 1, unknown); }),
              QStringLiteral("Invalid or unsupported extraction mode."));
}

} // namespace

} // namespace plot_data_extraction_test_file
