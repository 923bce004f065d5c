// Writes the hypersampling parameter files of the set library's tests as seed files:
// hs_parameters_seeds <folder>.
#include "HypersamplingParameterFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace HypersamplingParameterFixtures;
using seeds::Write;

// Each seed combines the fixture blocks in a different way, so a change to MethodBlock,
// ResolutionBlock or Document alters most of the files at once.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hs_parameters_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Write(folder, "typical.xml", Typical());
    // The current entry is "C", but only "A" and "B" are listed.
    Write(folder, "unknown-reference.xml", Document(MethodBlock({{"A", "0"}, {"B", "3"}}, "C") + ResolutionBlock("1")));
    Write(folder, "no-entries.xml", Document(MethodBlock({}, "A") + ResolutionBlock("0.25")));
    // Two entries share the id "A" with different values, and the current entry refers to that id.
    // There is no resolution block.
    Write(folder, "repeated-id.xml", Document(MethodBlock({{"A", "0"}, {"A", "7"}, {"B", "2"}}, "A")));
    // Spelled out by hand because this item lists an entry but has no element that names the
    // current one.
    Write(folder, "no-current-entry.xml",
          Document("<item><m_Name>ComputationMethod</m_Name><m_Entries><px object_id=\"A\"><m_nValue>1</m_nValue>"
                   "</px></m_Entries></item>" +
                   ResolutionBlock("2")));
    Write(folder, "resolution-first.xml", Document(ResolutionBlock("12.5") + MethodBlock({{"X", "1"}}, "X")));
    // Words stand where the other documents have digits, while the structure stays the same.
    Write(folder, "not-numbers.xml", Document(MethodBlock({{"A", "one"}}, "A") + ResolutionBlock("fine")));
    // The element b is closed as c, so this is not well-formed XML.
    Write(folder, "malformed.xml", "<a><b>ViewingResolution</c><m_Value>1</m_Value></a>");
    return 0;
}
