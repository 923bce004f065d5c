#pragma once

// Byte fixtures of light ".set" files, written out from the layout by hand so that a mistake
// shared by reader and writer cannot hide; the seed writer of the fuzz corpus uses them too.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace SetFileFixtures {

inline QByteArray Header(const QByteArray& path)
{
    return "// set file <" + path + "> created by NoRix\n\n#GROUP Sets\n";
}

// The eleven keys of a new store, one line each, in store order.
inline std::vector<QByteArray> DefaultLines()
{
    return {"SetType = 0;",         "SetGroups = \"\";",   "SetTime = \"\";",         "SetComments = \"\";",
            "SetStart = 1;",        "SetInc = 1;",         "SetEnd = 0;",             "SetSourceSet = \"\";",
            "SetTitle = \"\";",     "SetViewCallback = \"\";", "SetLoadCallback = \"\";"};
}

inline QByteArray Lines(const std::vector<QByteArray>& lines, const QByteArray& end = "\n")
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// The file a new store is written as, with some lines changed or added.
inline QByteArray DefaultFile(const QByteArray& path, const std::vector<std::pair<int, QByteArray>>& replaced = {},
                              const std::vector<QByteArray>& added = {})
{
    std::vector<QByteArray> lines = DefaultLines();
    for (const auto& [index, line] : replaced)
        lines[static_cast<std::size_t>(index)] = line;
    lines.insert(lines.end(), added.begin(), added.end());
    return Header(path) + Lines(lines);
}

enum class Kind { Int, Double, String };

// One key line as it may be read, what the store then holds, and the line it is written as.
struct KeyCase
{
    const char* name;
    QByteArray line;
    std::string key;
    Kind kind;
    int intValue;
    double doubleValue;
    QString text;
    QByteArray written;
};

inline std::vector<KeyCase> KeyCases()
{
    const QString longText(10000, u'x');
    return {
        {"NewInt", "SetNumber = 42;", "SetNumber", Kind::Int, 42, 0, {}, "SetNumber = 42;"},
        {"NegativeInt", "SetOffset = -7;", "SetOffset", Kind::Int, -7, 0, {}, "SetOffset = -7;"},
        {"IntWithTrailingText", "SetCount = 12abc;", "SetCount", Kind::Int, 12, 0, {}, "SetCount = 12;"},
        {"EmptyPlainValue", "SetNothing =   ;", "SetNothing", Kind::Int, 0, 0, {}, "SetNothing = 0;"},
        {"NewDouble", "SetX = 2.5;", "SetX", Kind::Double, 0, 2.5, {}, "SetX = 2.5;"},
        {"SmallDouble", "SetSmall = 1e-07;", "SetSmall", Kind::Double, 0, 1e-07, {}, "SetSmall = 1e-07;"},
        {"LargeDouble", "SetLarge = 1e+06;", "SetLarge", Kind::Double, 0, 1e+06, {}, "SetLarge = 1e+06;"},
        {"ManyDigits", "SetRate = 0.123456789;", "SetRate", Kind::Double, 0, 0.123456789, {},
         "SetRate = 0.123456789;"},
        {"String", "SetName = \"abc\";", "SetName", Kind::String, 0, 0, "abc", "SetName = \"abc\";"},
        {"EveryEscape", R"(SetEscapes = "a\tb\nc\fd\re\"f\\g";)", "SetEscapes", Kind::String, 0, 0,
         "a\tb\nc\fd\re\"f\\g", R"(SetEscapes = "a\tb\nc\fd\re\"f\\g";)"},
        {"UnknownEscape", R"(SetOdd = "x\qy";)", "SetOdd", Kind::String, 0, 0, "xy", "SetOdd = \"xy\";"},
        {"EmptyString", "SetEmpty = \"\";", "SetEmpty", Kind::String, 0, 0, "", "SetEmpty = \"\";"},
        {"LongString", "SetLong = \"" + longText.toUtf8() + "\";", "SetLong", Kind::String, 0, 0, longText,
         "SetLong = \"" + longText.toUtf8() + "\";"},
        {"NonAscii", "SetNote = \"D\xC3\xBCse \xC2\xB5s\";", "SetNote", Kind::String, 0, 0,
         QStringLiteral("D\u00FCse \u00B5s"), "SetNote = \"D\xC3\xBCse \xC2\xB5s\";"},
        {"ProcessingHistory", R"(bpInfoString = "step 1\nstep 2";)", "bpInfoString", Kind::String, 0, 0,
         "step 1\nstep 2", R"(bpInfoString = "step 1\nstep 2";)"},
        {"RegisteredInt", "SetStart = 5;", "SetStart", Kind::Int, 5, 0, {}, "SetStart = 5;"},
        {"RegisteredString", "SetTitle = \"Run 1\";", "SetTitle", Kind::String, 0, 0, "Run 1", "SetTitle = \"Run 1\";"},
    };
}

} // namespace SetFileFixtures
