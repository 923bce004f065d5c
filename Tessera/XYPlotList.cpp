/*
 * Implements an ordered list of plots found by index or by identifier. Vectors of plots are tested
 * for repeated identifiers as a whole before they are stored, and single plots are tested by
 * addXYPlot against those already there. Searches by identifier run through the vector from the
 * front, and refusals go through Refuse, so they look alike to callers.
 */
#include "Tessera/XYPlotList.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"
#include "Keel/ReadWork.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace DataObjects {

namespace {

[[noreturn]] void Refuse()
{
    RTE_THROW(RTE::InvalidArgumentError, QString());
}

// Lets a set find the repeats: insert reports false in its second result when the identifier is
// already there. The read work of one unit per plot is added only when no repeat was found.
void VerifyUniqueIds(const std::vector<XYPlot>& plots)
{
    std::set<QString> seen;
    for (const XYPlot& plot : plots)
        if (!seen.insert(plot.getId()).second)
            Refuse();
    RTE::AddReadWork(plots.size());
}

std::vector<XYPlot> PlotsWithoutPoints(std::initializer_list<QString> ids)
{
    std::vector<XYPlot> plots;
    plots.reserve(ids.size());
    for (const QString& id : ids)
        plots.emplace_back(id, Mv::LinearScale(), Mv::LinearScale());
    return plots;
}

void SetTitles(std::vector<XYPlot>& plots, const std::vector<QString>& titles)
{
    // Stops at the shorter of the two: with three plots and two titles, the third plot keeps the
    // title it had.
    for (std::size_t i = 0; i < plots.size() && i < titles.size(); ++i)
        plots[i].setTitle(titles[i]);
}

} // namespace

XYPlotList::XYPlotList() = default;

XYPlotList::XYPlotList(unsigned int count)
{
    m_plots.reserve(count);
    // The running number makes the identifiers distinct, so no test is needed.
    for (unsigned int i = 0; i < count; ++i)
        m_plots.emplace_back(QStringLiteral("AUTO_ID_%1").arg(i), Mv::LinearScale(), Mv::LinearScale());
}

XYPlotList::XYPlotList(std::initializer_list<QString> ids) : m_plots(PlotsWithoutPoints(ids)) {}

XYPlotList::XYPlotList(std::vector<XYPlot>&& plots)
{
    // The parameter is only a reference until the move below, so testing first is what leaves the
    // caller's vector intact on a refusal.
    VerifyUniqueIds(plots);
    m_plots = std::move(plots);
}

XYPlotList::XYPlotList(const std::vector<XYPlot>& plots)
{
    VerifyUniqueIds(plots);
    m_plots = plots;
}

XYPlotList::XYPlotList(std::vector<XYPlot>&& plots, const std::vector<QString>& titles)
    : XYPlotList(std::move(plots))
{
    // Runs after the delegated constructor has accepted the plots and works on the stored ones,
    // not on the caller's.
    SetTitles(m_plots, titles);
}

XYPlotList::XYPlotList(const std::vector<XYPlot>& plots, const std::vector<QString>& titles) : XYPlotList(plots)
{
    SetTitles(m_plots, titles);
}

XYPlotList::XYPlotList(const XYPlotList& other) = default;
XYPlotList::XYPlotList(XYPlotList&& other) noexcept = default;
XYPlotList& XYPlotList::operator=(const XYPlotList& other) = default;
XYPlotList& XYPlotList::operator=(XYPlotList&& other) noexcept = default;
XYPlotList::~XYPlotList() = default;

QString XYPlotList::getTypeIdentifier() const
{
    return TypeIds::XYPlotList;
}

GlobalAndFrameAttributes XYPlotList::getAllAttributes() const
{
    GlobalAndFrameAttributes all;
    all.global = m_globalAttributes;
    // Frame container i belongs to plot i, as both follow the order of the list.
    all.frames.reserve(m_plots.size());
    for (const XYPlot& plot : m_plots)
        all.frames.push_back(plot.getAttributes());
    return all;
}

std::unique_ptr<Variant> XYPlotList::createCopy() const
{
    return std::make_unique<XYPlotList>(*this);
}

XYPlot& XYPlotList::operator[](unsigned int index)
{
    if (index >= m_plots.size())
        Refuse();
    return m_plots[index];
}

const XYPlot& XYPlotList::operator[](unsigned int index) const
{
    if (index >= m_plots.size())
        Refuse();
    return m_plots[index];
}

XYPlot& XYPlotList::operator[](const QString& id)
{
    const auto found = std::find_if(m_plots.begin(), m_plots.end(), [&](const XYPlot& p) { return p.getId() == id; });
    if (found == m_plots.end())
        Refuse();
    return *found;
}

const XYPlot& XYPlotList::operator[](const QString& id) const
{
    // The cast only shares the search; the non-const overload changes nothing itself, and the
    // result is const again.
    return const_cast<XYPlotList&>(*this)[id];
}

bool XYPlotList::hasPlotId(const QString& id) const
{
    const auto found = std::find_if(m_plots.begin(), m_plots.end(), [&](const XYPlot& p) { return p.getId() == id; });
    // Counts the plots looked at plus one: a hit at index 2 adds 3, and a miss among five plots
    // adds 6. Adding many plots one at a time therefore costs a growing search for each, unlike
    // the vector constructors with their single pass.
    RTE::AddReadWork(std::uint64_t(found - m_plots.begin()) + 1);
    return found != m_plots.end();
}

bool XYPlotList::isPlotValid(const XYPlot& plot) const
{
    return !hasPlotId(plot.getId());
}

void XYPlotList::addXYPlot(XYPlot&& plot)
{
    if (!isPlotValid(plot))
        Refuse();
    m_plots.push_back(std::move(plot));
}

void XYPlotList::addXYPlot(const XYPlot& plot)
{
    if (!isPlotValid(plot))
        Refuse();
    m_plots.push_back(plot);
}

void XYPlotList::addXYPlot(const XYPlot& plot, const QString& title)
{
    // Throws if the identifier is taken, so back() below is the plot just added and no other
    // plot's title is touched.
    addXYPlot(plot);
    m_plots.back().setTitle(title);
}

void XYPlotList::clearPlots()
{
    // Frees all identifiers for use again.
    m_plots.clear();
}

void XYPlotList::setGlobalAttributes(AttributesContainer attributes)
{
    m_globalAttributes = std::move(attributes);
}

void XYPlotList::modifyGlobalAttributes(std::function<void(Attributes&)>&& modify)
{
    modify(m_globalAttributes);
}

} // namespace DataObjects
