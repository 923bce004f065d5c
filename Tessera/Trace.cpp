/*
 * Holds point series and an ordered list of shared ones whose identifiers are kept distinct. Trace
 * is a plain store for points, name and axis texts, while TraceList does the checking. Incoming
 * pointers are tested for null before the list changes, and then traces with an empty or repeated
 * identifier are renamed. A single trace passed as an rvalue is only compared with those already
 * listed; the other ways in recount the whole list.
 */
#include "Tessera/Trace.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"

#include <QHash>

#include <algorithm>

namespace DataObjects {

const QString TraceIdPattern = QStringLiteral("TraceId_%1");

I_Trace::~I_Trace() = default;

Trace::Trace(const QString& name) : m_name(name) {}

Trace::~Trace() = default;

void Trace::setIdentifier(QString identifier)
{
    m_identifier = std::move(identifier);
}

QString Trace::getIdentifier() const
{
    return m_identifier;
}

QString Trace::name() const
{
    return m_name;
}

std::uint64_t Trace::size() const
{
    return std::uint64_t(m_data.size());
}

bool Trace::empty() const
{
    return m_data.isEmpty();
}

QList<QPointF> Trace::data() const
{
    return m_data;
}

const QList<QPointF>& Trace::constData() const
{
    return m_data;
}

QPointF Trace::at(std::uint64_t index) const
{
    // Tested while the index is still unsigned, so the cast below can't turn a huge value into a
    // negative one. An empty trace rejects each index.
    if (index >= size())
        RTE_THROW(RTE::PreconditionFailed, QStringLiteral("Precondition failed: index < m_data.size()"));
    return m_data[qsizetype(index)];
}

I_Trace::ScaleProperties Trace::xScaleProperties() const
{
    return m_xScale;
}

I_Trace::ScaleProperties Trace::yScaleProperties() const
{
    return m_yScale;
}

void Trace::append(double x, double y)
{
    m_data.append(QPointF(x, y));
}

void Trace::setData(const QList<QPointF>& points)
{
    m_data = points;
}

void Trace::setData(QList<QPointF>&& points)
{
    m_data = std::move(points);
}

void Trace::setXScaleProperties(const ScaleProperties& properties)
{
    m_xScale = properties;
}

void Trace::setXScaleProperties(const QString& unit, const QString& description)
{
    m_xScale = ScaleProperties{unit, description};
}

void Trace::setYScaleProperties(const ScaleProperties& properties)
{
    m_yScale = properties;
}

void Trace::setYScaleProperties(const QString& unit, const QString& description)
{
    m_yScale = ScaleProperties{unit, description};
}

namespace {

// Every operation that keeps identifiers unique reads each trace's identifier.
void requireTrace(const std::shared_ptr<I_Trace>& trace)
{
    if (!trace)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("A trace list can't hold a null trace."));
}

void requireTraces(const TraceList::Traces& traces)
{
    // An empty vector passes. Callers run this before they touch m_traces, so a throw leaves the
    // list as it was.
    std::for_each(traces.begin(), traces.end(), requireTrace);
}

// The first "TraceId_<n>", n = 0, 1, ..., that no identifier in use carries.
QString firstFreeIdentifier(const QHash<QString, int>& inUse)
{
    // The search ends because only finitely many names are in use.
    for (qsizetype n = 0;; ++n) {
        QString candidate = TraceIdPattern.arg(n);
        // value() gives 0 both for a name that was never there and for one whose count has dropped
        // to 0, and adds no entry.
        if (inUse.value(candidate) == 0)
            return candidate;
    }
}

} // namespace

TraceList::TraceList(const TraceList& other) : Variant(other), m_traces(other.m_traces)
{
    // The other list was unique when it was last changed, but its traces can be renamed from
    // outside through the shared pointers, so the check runs again.
    ensureUniqueIdentifiers();
}

TraceList::TraceList(TraceList&& other) : m_traces(std::move(other.m_traces))
{
    other.m_traces.clear();
    ensureUniqueIdentifiers();
}

TraceList::TraceList(const Traces& traces)
{
    requireTraces(traces);
    m_traces = traces;
    ensureUniqueIdentifiers();
}

TraceList::TraceList(Traces&& traces)
{
    requireTraces(traces);
    m_traces = std::move(traces);
    ensureUniqueIdentifiers();
}

TraceList& TraceList::operator=(const TraceList& other)
{
    m_traces = other.m_traces;
    ensureUniqueIdentifiers();
    return *this;
}

TraceList& TraceList::operator=(TraceList&& other)
{
    // Without this test, moving a list onto itself would end in clearing it.
    if (this != &other) {
        m_traces = std::move(other.m_traces);
        // A moved-from vector is only sure to be valid, not empty, so it is emptied explicitly.
        other.m_traces.clear();
    }
    ensureUniqueIdentifiers();
    return *this;
}

TraceList& TraceList::operator=(const Traces& traces)
{
    // Throws before the assignment, so a null in the new traces leaves the old ones in place.
    requireTraces(traces);
    m_traces = traces;
    ensureUniqueIdentifiers();
    return *this;
}

TraceList& TraceList::operator=(Traces&& traces)
{
    requireTraces(traces);
    m_traces = std::move(traces);
    ensureUniqueIdentifiers();
    return *this;
}

TraceList::~TraceList() = default;

QString TraceList::getTypeIdentifier() const
{
    return QStringLiteral("TraceList");
}

GlobalAndFrameAttributes TraceList::getAllAttributes() const
{
    return {};
}

std::unique_ptr<Variant> TraceList::createCopy() const
{
    return std::make_unique<TraceList>(*this);
}

void TraceList::addTrace(std::shared_ptr<I_Trace>&& trace)
{
    requireTrace(trace);
    // Has to run before push_back: once listed, the trace would find its own identifier and be
    // renamed each time.
    ensureUniqueIdentifier(*trace);
    m_traces.push_back(std::move(trace));
}

void TraceList::addTrace(const std::shared_ptr<I_Trace>& trace)
{
    requireTrace(trace);
    m_traces.push_back(trace);
    ensureUniqueIdentifiers();
}

void TraceList::addTrace(const Traces& traces)
{
    requireTraces(traces);
    m_traces.insert(m_traces.end(), traces.begin(), traces.end());
    ensureUniqueIdentifiers();
}

void TraceList::addTrace(Traces&& traces)
{
    requireTraces(traces);
    m_traces.insert(m_traces.end(), std::make_move_iterator(traces.begin()), std::make_move_iterator(traces.end()));
    // Moving the elements leaves null pointers behind in the caller's vector; clearing removes
    // them.
    traces.clear();
    ensureUniqueIdentifiers();
}

std::shared_ptr<const I_Trace> TraceList::operator[](unsigned int i) const
{
    return m_traces[i];
}

unsigned int TraceList::getTraceCount() const
{
    return static_cast<unsigned int>(m_traces.size());
}

bool TraceList::isEmpty() const
{
    return m_traces.empty();
}

void TraceList::clear()
{
    // Gives up only this list's share; a trace lives on while someone else holds it.
    m_traces.clear();
}

// Takes the lowest free number when a new name is needed: with TraceId_0 and TraceId_2 listed, a
// trace without an identifier becomes TraceId_1.
void TraceList::ensureUniqueIdentifier(I_Trace& trace) const
{
    const QString identifier = trace.getIdentifier();
    if (identifier.isEmpty() || identifierExists(identifier))
        trace.setIdentifier(getNextIdentifier());
}

// The first holder of a repeated identifier is renamed along with the later ones. Traces named A,
// A, B and one without a name become TraceId_0, TraceId_1, B and TraceId_2.
void TraceList::ensureUniqueIdentifiers()
{
    // How often each identifier occurred before any renaming decides who is renamed; the
    // identifiers in use, kept up to date while renaming, decide the new names.
    QHash<QString, int> occurred;
    for (const std::shared_ptr<I_Trace>& trace : m_traces) {
        const QString identifier = trace->getIdentifier();
        if (!identifier.isEmpty())
            ++occurred[identifier];
    }
    QHash<QString, int> inUse = occurred;
    for (const std::shared_ptr<I_Trace>& trace : m_traces) {
        // Read again at each visit, because a trace listed twice may have been renamed at its
        // first entry. If both entries read A, it becomes TraceId_0 at the first; that name has no
        // count in occurred, so the second visit leaves it alone.
        const QString identifier = trace->getIdentifier();
        if (!identifier.isEmpty() && occurred.value(identifier) <= 1)
            continue;
        QString next = firstFreeIdentifier(inUse);
        ++inUse[next];
        // Frees the old name once its last holder is renamed: TraceId_0, TraceId_0 and an empty
        // identifier become TraceId_1, TraceId_2 and TraceId_0.
        if (!identifier.isEmpty())
            --inUse[identifier];
        trace->setIdentifier(std::move(next));
    }
}

QString TraceList::getNextIdentifier() const
{
    QHash<QString, int> inUse;
    for (const std::shared_ptr<I_Trace>& trace : m_traces)
        ++inUse[trace->getIdentifier()];
    return firstFreeIdentifier(inUse);
}

bool TraceList::identifierExists(const QString& identifier) const
{
    // The comparison is exact and case-sensitive, so traceid_0 does not block TraceId_0.
    return std::any_of(m_traces.begin(), m_traces.end(), [&identifier](const std::shared_ptr<I_Trace>& trace) {
        return trace->getIdentifier() == identifier;
    });
}

} // namespace DataObjects
