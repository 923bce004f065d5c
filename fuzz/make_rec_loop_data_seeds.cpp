// Writes the sub-set parameter files of the set library's tests as seed files:
// rec_loop_data_seeds <folder>.
#include "HostileNames.h"
#include "RecLoopDataFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace RecLoopDataFixtures;
using seeds::Write;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rec_loop_data_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The numbers in this content are given as text, so they reach the builders exactly as spelled
    // here.
    Content several;
    several.identifier = "Position";
    several.descriptions = {{"Pressure", "p", {}, "bar"}, {"Speed", "v", {}, "m/s"}};
    // The three sub-sets carry one scan value, two and none. The last name is written with its
    // less-than sign already escaped.
    several.subSets = {{"Cycle=00001", {{"Pressure", {}, "1", {}}}},
                       {"Speed=100_Angle=20", {{"Pressure", {}, "2", {}}, {"Speed", {}, "3.5", {}}}},
                       {"Z &lt; 5", {}}};
    several.setsWithTraces = "2";
    several.maxSetSize = "100";
    // This is the largest value of an unsigned 32-bit integer.
    several.totalElementCount = "4294967295";
    Content one;
    one.subSets = {{"Cycle_01", {}}};
    // Names that leave the multi-set folder or name another set, among plain ones.
    Content hostile;
    // S0 here and S1 after the loop enclose the hostile names, so a plain name stands on both
    // sides of them.
    hostile.subSets = {{"S0", {}}};
    for (const QString& name : HostileNames::All())
        hostile.subSets.push_back({name.toUtf8(), {}});
    hostile.subSets.push_back({"S1", {}});

    Write(folder, "current-empty.xml", Current(Content{}));
    Write(folder, "current-several.xml", Current(several));
    // Takes the same content as the file before, so the two differ only by the builder.
    Write(folder, "names-only.xml", NamesOnly(several));
    Write(folder, "current-hostile-names.xml", Current(hostile));
    Write(folder, "archive.xml", Archive(one));
    Write(folder, "archive-cut.xml", CutArchive(one));
    // The texts from here on are written out by hand. This one has no Identifier element.
    Write(folder, "no-identifier.xml", "<LoopData><SetFiles size=\"1\"><item>A</item></SetFiles></LoopData>");
    // SetFiles is empty and the size is negative.
    Write(folder, "count-no-number.xml",
          "<LoopData><Identifier>C</Identifier><SetFiles/><MaxSetSize>-3</MaxSetSize></LoopData>");
    // An XML parser turns a literal line break or tab in an attribute into a space but keeps one
    // given as a character reference, hence the references.
    Write(folder, "escaped-whitespace.xml",
          "<LoopData><Identifier> a </Identifier><SubSets><set name=\"x&#10;y&#9;z&#13;w\"><ScanValue name=\"n&#10;\" "
          "value=\" v \"/></set></SubSets><ScanValues><ScanValue name=\"a&#10;b\" label=\"&#13;\" unit=\"u\"/>"
          "</ScanValues></LoopData>");
    // Holds a CR LF pair, which XML reads as one line feed, an item of blanks, text joined to a
    // CDATA section, and a byte that is not valid UTF-8.
    Write(folder, "text-forms.xml",
          "<LoopData><Identifier>a\r\nb</Identifier><SetFiles><item>  </item><item>x<![CDATA[y]]></item>"
          "<item>\xff</item></SetFiles></LoopData>");
    return 0;
}
