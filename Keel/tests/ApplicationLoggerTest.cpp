/*
 * Checks that logging a status line and assigning the logger instance write nothing to the
 * standard streams or to Qt's messages. The first test shows that the capture picks up all three
 * channels, as an empty capture would otherwise prove nothing.
 */
#include "Keel/ApplicationLogger.h"

#include "OutputCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace application_logger_test_file {

namespace {

// The capture itself must see what the code under test could write.
TEST(OutputCapture, SeesStandardStreamsAndQtMessages)
{
    OutputCapture capture;
    // Without a newline the text may still sit in the stdio buffer when text() is called.
    std::printf("printed ");
    std::fprintf(stderr, "complained");
    qWarning("warned");
    const std::string text = capture.text().toStdString();
    for (const char* part : {"warned", "printed ", "complained"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(ApplicationLogger, StatusLinesLeaveNoTrace)
{
    OutputCapture capture;
    RTE::ApplicationLogger::log(QStringLiteral("Recorder"), QStringLiteral("frame %1 written"));
    RTE::ApplicationLogger::instance() = RTE::ApplicationLogger::instance();
    EXPECT_EQ(capture.text().toStdString(), "");
}

} // namespace

} // namespace application_logger_test_file
