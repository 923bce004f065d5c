/*
 * Reads scan parameters out of sub-set names and groups the resulting points. The constructor
 * parses each name once into a ScanPoint, and the queries work on those stored points and return
 * copies, so later changes to the multi-set are not seen.
 */
#include "Cohort/ScanParser.h"

#include "Cohort/I_MultiSet.h"

#include <QStringList>

#include <algorithm>

namespace DataObjects {

namespace {

using Parameters = std::map<QString, QString>;

bool Holds(const Parameters& parameters, const Parameters& rest)
{
    return std::all_of(rest.begin(), rest.end(), [&parameters](const auto& pair) {
        const auto found = parameters.find(pair.first);
        return found != parameters.end() && found->second == pair.second;
    });
}

} // namespace

ScanPoint::ScanPoint(const QString& text) : name(text)
{
    // The whole file name counts: a value such as 12.5 has no extension to lose.
    const qsizetype separator = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    const QString fileName = text.mid(separator + 1);
    for (const QString& piece : fileName.split(u'_')) {
        const QStringList pair = piece.split(u'=');
        if (pair.size() == 2)
            parameters[pair[0]] = pair[1];
    }
}

ScanParser::ScanParser(const SetApi::I_MultiSet& multiSet)
{
    for (unsigned int i = 0; i < multiSet.GetSubSetCount(); ++i)
        m_points.emplace_back(multiSet.GetSubSetName(i));
}

std::vector<ScanPoint> ScanParser::GetAllScanPoints() const
{
    return m_points;
}

std::vector<std::vector<ScanPoint>> ScanParser::GetBlocks(const QString& name) const
{
    std::vector<Parameters> rests;
    // The first pass collects the distinct rests, the second fills one block for each. For the
    // points a=1_b=5, a=2_b=5 and a=1_b=6 and the name a, the rests are b=5 and b=6, giving blocks
    // of two points and one.
    for (const ScanPoint& point : m_points) {
        Parameters rest = point.parameters;
        rest.erase(name);
        if (std::find(rests.begin(), rests.end(), rest) == rests.end())
            rests.push_back(std::move(rest));
    }
    std::vector<std::vector<ScanPoint>> blocks;
    for (const Parameters& rest : rests) {
        std::vector<ScanPoint> block;
        for (const ScanPoint& point : m_points) {
            // Extra parameters do not matter here, so a point can land in several blocks: with an
            // empty rest and the rest b=5, a point with b=5 is in both.
            if (Holds(point.parameters, rest))
                block.push_back(point);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace DataObjects
