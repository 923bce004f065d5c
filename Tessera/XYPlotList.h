#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/Variant.h"
#include "Tessera/XYPlot.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace DataObjects {

// XY plots of unique identifiers (compared exactly) that stand alone in a set, with
// attributes of the list as a whole. Every refusal is an RTE::InvalidArgumentError without
// message, and a refused call changes nothing.
class XYPlotList : public Variant
{
public:
    XYPlotList();
    // count plots without points, named "AUTO_ID_0", "AUTO_ID_1", ...
    explicit XYPlotList(unsigned int count);
    // One plot without points per identifier; repeats are not tested.
    XYPlotList(std::initializer_list<QString> ids);
    // Refuse a repeated identifier; the moving forms leave the caller's plots alone then.
    explicit XYPlotList(std::vector<XYPlot>&& plots);
    explicit XYPlotList(const std::vector<XYPlot>& plots);
    // As above, then plot i takes title i for every i below both counts.
    XYPlotList(std::vector<XYPlot>&& plots, const std::vector<QString>& titles);
    XYPlotList(const std::vector<XYPlot>& plots, const std::vector<QString>& titles);
    XYPlotList(const XYPlotList& other);
    XYPlotList(XYPlotList&& other) noexcept;
    XYPlotList& operator=(const XYPlotList& other);
    XYPlotList& operator=(XYPlotList&& other) noexcept;
    ~XYPlotList() override;

    QString getTypeIdentifier() const override;
    // The global attributes and one frame container per plot, without scales.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    unsigned int getSize() const { return static_cast<unsigned int>(m_plots.size()); }
    bool isEmpty() const { return m_plots.empty(); }
    std::vector<XYPlot>::iterator begin() { return m_plots.begin(); }
    std::vector<XYPlot>::iterator end() { return m_plots.end(); }
    std::vector<XYPlot>::const_iterator begin() const { return m_plots.begin(); }
    std::vector<XYPlot>::const_iterator end() const { return m_plots.end(); }

    XYPlot& operator[](unsigned int index);
    const XYPlot& operator[](unsigned int index) const;
    // The first plot of the identifier.
    XYPlot& operator[](const QString& id);
    const XYPlot& operator[](const QString& id) const;
    // Without a test: the index must be below getSize().
    XYPlot& getPlot(unsigned int index) { return m_plots[index]; }
    const XYPlot& getPlot(unsigned int index) const { return m_plots[index]; }

    bool hasPlotId(const QString& id) const;
    // Whether the plot's identifier is free in this list.
    bool isPlotValid(const XYPlot& plot) const;
    void addXYPlot(XYPlot&& plot);
    void addXYPlot(const XYPlot& plot);
    void addXYPlot(const XYPlot& plot, const QString& title);
    // Removes the plots; the global attributes stay.
    void clearPlots();

    const AttributesContainer& getGlobalAttributes() const { return m_globalAttributes; }
    void setGlobalAttributes(AttributesContainer attributes);
    // Calls the function once with the global attributes; an empty function throws std::bad_function_call.
    void modifyGlobalAttributes(std::function<void(Attributes&)>&& modify);

private:
    std::vector<XYPlot> m_plots;
    AttributesContainer m_globalAttributes;
};

} // namespace DataObjects

Q_DECLARE_METATYPE(std::shared_ptr<DataObjects::XYPlotList>)
