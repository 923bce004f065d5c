#pragma once

#include "Tessera/Variant.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

// A named series of 2-D points, for example a device signal over time, as the rest of the
// system reads it.
class I_Trace
{
public:
    struct ScaleProperties
    {
        QString unit;
        QString description;
    };

    virtual ~I_Trace();

    virtual void setIdentifier(QString identifier) = 0;
    virtual QString getIdentifier() const = 0;
    virtual QString name() const = 0;
    virtual std::uint64_t size() const = 0;
    virtual bool empty() const = 0;
    // A shared copy of the points.
    virtual QList<QPointF> data() const = 0;
    virtual const QList<QPointF>& constData() const = 0;
    // Point i; i must be below size().
    virtual QPointF at(std::uint64_t index) const = 0;
    virtual ScaleProperties xScaleProperties() const = 0;
    virtual ScaleProperties yScaleProperties() const = 0;
};

class Trace : public I_Trace
{
public:
    explicit Trace(const QString& name = QString());
    Trace(const Trace& other) = default;
    Trace(Trace&& other) = default;
    Trace& operator=(const Trace& other) = default;
    Trace& operator=(Trace&& other) = default;
    ~Trace() override;

    void setIdentifier(QString identifier) override;
    QString getIdentifier() const override;
    QString name() const override;
    std::uint64_t size() const override;
    bool empty() const override;
    QList<QPointF> data() const override;
    const QList<QPointF>& constData() const override;
    QPointF at(std::uint64_t index) const override;
    ScaleProperties xScaleProperties() const override;
    ScaleProperties yScaleProperties() const override;

    void append(double x, double y);
    void setData(const QList<QPointF>& points);
    void setData(QList<QPointF>&& points);
    void setXScaleProperties(const ScaleProperties& properties);
    void setXScaleProperties(const QString& unit, const QString& description);
    void setYScaleProperties(const ScaleProperties& properties);
    void setYScaleProperties(const QString& unit, const QString& description);

private:
    QString m_identifier;
    QString m_name;
    QList<QPointF> m_data;
    ScaleProperties m_xScale;
    ScaleProperties m_yScale;
};

// Shared traces in order as a stand-alone data object. After every constructor, assignment
// and addTrace each trace carries an identifier, and no two different traces carry the same
// one. The traces are shared: a copied list holds the same trace objects, and an identifier
// changed to keep them unique changes it for every holder. A list holds no null trace.
class TraceList : public Variant
{
public:
    using Traces = std::vector<std::shared_ptr<I_Trace>>;

    TraceList() = default;
    TraceList(const TraceList& other);
    TraceList(TraceList&& other);
    TraceList(const Traces& traces);
    TraceList(Traces&& traces);
    TraceList& operator=(const TraceList& other);
    TraceList& operator=(TraceList&& other);
    TraceList& operator=(const Traces& traces);
    TraceList& operator=(Traces&& traces);
    ~TraceList() override;

    QString getTypeIdentifier() const override;
    // A trace list has no attributes.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    // Only the incoming trace is renamed when its identifier is empty or taken.
    void addTrace(std::shared_ptr<I_Trace>&& trace);
    // Appended first, then all identifiers are made unique: an added trace whose identifier a
    // listed trace already has renames both.
    void addTrace(const std::shared_ptr<I_Trace>& trace);
    void addTrace(const Traces& traces);
    void addTrace(Traces&& traces);

    // The index must be below the trace count.
    std::shared_ptr<const I_Trace> operator[](unsigned int i) const;
    unsigned int getTraceCount() const;
    bool isEmpty() const;
    Traces::iterator begin() { return m_traces.begin(); }
    Traces::iterator end() { return m_traces.end(); }
    Traces::const_iterator begin() const { return m_traces.begin(); }
    Traces::const_iterator end() const { return m_traces.end(); }
    void clear();

private:
    void ensureUniqueIdentifier(I_Trace& trace) const;
    void ensureUniqueIdentifiers();
    QString getNextIdentifier() const;
    bool identifierExists(const QString& identifier) const;

    Traces m_traces;
};

} // namespace DataObjects
