/*
 * Tests single traces, which hold points in append order along with their scale texts, and trace
 * lists, which keep shared pointers to traces under unique identifiers. A list settles clashes by
 * renaming the trace objects themselves, so the new name shows through other pointers and lists
 * that hold the same trace. How a trace is added decides whether one already listed may be renamed
 * too.
 */
#include "Tessera/Trace.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace trace_test_file {

using DataObjects::I_Trace;
using DataObjects::Trace;
using DataObjects::TraceList;

namespace {

std::shared_ptr<I_Trace> traceWithId(const QString& identifier)
{
    auto trace = std::make_shared<Trace>("signal");
    trace->setIdentifier(identifier);
    return trace;
}

TraceList::Traces tracesWithIds(const QStringList& identifiers)
{
    TraceList::Traces traces;
    for (const QString& identifier : identifiers)
        traces.push_back(traceWithId(identifier));
    return traces;
}

// Keeps the list's order, so a comparison shows which trace was renamed and that none moved.
QStringList identifiersOf(const TraceList& list)
{
    QStringList result;
    for (const std::shared_ptr<I_Trace>& trace : list)
        result.append(trace->getIdentifier());
    return result;
}

} // namespace

TEST(TraceTest, PointsInAppendOrder)
{
    Trace trace("Pressure");
    trace.append(0, 1);
    trace.append(1, 4);
    trace.append(2, 9);
    EXPECT_EQ(trace.name(), "Pressure");
    EXPECT_TRUE(trace.getIdentifier().isEmpty());
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace.data(), (QList<QPointF>{{0, 1}, {1, 4}, {2, 9}}));
    EXPECT_EQ(trace.at(2), QPointF(2, 9));
}

TEST(TraceTest, AtPastTheEndIsRefused)
{
    Trace trace;
    EXPECT_EQ(thrownMessage<RTE::PreconditionFailed>([&] { trace.at(0); }),
              "Precondition failed: index < m_data.size()");
    trace.setData(QList<QPointF>{{1, 1}, {2, 2}});
    EXPECT_EQ(thrownMessage<RTE::PreconditionFailed>([&] { trace.at(2); }),
              "Precondition failed: index < m_data.size()");
    // The largest index would wrap to 0 if one were added to it, so the check has to compare the
    // index itself with the size.
    EXPECT_EQ(thrownMessage<RTE::PreconditionFailed>([&] { trace.at(~std::uint64_t(0)); }),
              "Precondition failed: index < m_data.size()");
}

TEST(TraceTest, ScalePropertiesAndCopies)
{
    Trace trace("Force");
    trace.setXScaleProperties("s", "Time");
    trace.setYScaleProperties({"N", "Force"});
    trace.append(1, 2);

    Trace copy = trace;
    // A copied trace has its own points, unlike a copied TraceList, which shares its traces.
    copy.append(3, 4);
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(copy.xScaleProperties().unit, "s");
    EXPECT_EQ(copy.xScaleProperties().description, "Time");
    EXPECT_EQ(copy.yScaleProperties().unit, "N");
    EXPECT_EQ(copy.yScaleProperties().description, "Force");
    EXPECT_EQ(copy.name(), "Force");
}

TEST(TraceListTest, IdentifiersBecomeUnique)
{
    struct Case
    {
        const char* name;
        QStringList given;
        QStringList expected;
    };
    // Names in use anywhere in the list are skipped when numbers are handed out: with "",
    // "TraceId_1", "" the first gets 0, and the last gets 2 because 1 is held. A duplicated name
    // is given up by all its holders and not reused, so two of "TraceId_0" become 1 and 2.
    const Case cases[] = {
        {"all empty", {"", "", ""}, {"TraceId_0", "TraceId_1", "TraceId_2"}},
        {"duplicates all renamed", {"A", "A", "B"}, {"TraceId_0", "TraceId_1", "B"}},
        {"taken pattern skipped", {"TraceId_0", ""}, {"TraceId_0", "TraceId_1"}},
        {"gap filled", {"", "TraceId_1", ""}, {"TraceId_0", "TraceId_1", "TraceId_2"}},
        {"unique kept", {"a", "A", "b"}, {"a", "A", "b"}},
        {"duplicated pattern", {"TraceId_0", "TraceId_0"}, {"TraceId_1", "TraceId_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(identifiersOf(TraceList(tracesWithIds(c.given))), c.expected);
        TraceList assigned;
        // Renaming changes the trace objects, so the assignment gets a fresh set; the ones used
        // for the constructor would arrive with unique names already.
        assigned = tracesWithIds(c.given);
        EXPECT_EQ(identifiersOf(assigned), c.expected);
    }
}

TEST(TraceListTest, AddingByMoveRenamesOnlyTheIncomingTrace)
{
    TraceList list(tracesWithIds({"A"}));
    std::shared_ptr<I_Trace> incoming = traceWithId("A");
    // A second owner is needed to look at the trace once incoming has been moved away.
    const std::shared_ptr<I_Trace> held = incoming;
    list.addTrace(std::move(incoming));
    EXPECT_EQ(identifiersOf(list), (QStringList{"A", "TraceId_0"}));
    EXPECT_EQ(held->getIdentifier(), "TraceId_0");
}

TEST(TraceListTest, AddingByReferenceRenamesTheListedTraceToo)
{
    // The vector shares its traces with the list, so a rename made by the list can be seen from
    // here.
    const TraceList::Traces listed = tracesWithIds({"A", "B"});
    TraceList list(listed);
    const std::shared_ptr<I_Trace> incoming = traceWithId("A");
    // Without the move, both holders of "A" are treated alike and become TraceId_0 and TraceId_1
    // in list order.
    list.addTrace(incoming);
    EXPECT_EQ(identifiersOf(list), (QStringList{"TraceId_0", "B", "TraceId_1"}));
    EXPECT_EQ(listed[0]->getIdentifier(), "TraceId_0");

    // "B" now occurs twice while numbers 0 and 1 are taken, so the listed one becomes TraceId_2
    // and the new one TraceId_3. "C" is unique and stays.
    list.addTrace(tracesWithIds({"B", "C"}));
    EXPECT_EQ(identifiersOf(list), (QStringList{"TraceId_0", "TraceId_2", "TraceId_1", "TraceId_3", "C"}));
}

TEST(TraceListTest, CopiesShareTheTraces)
{
    TraceList list(tracesWithIds({"A", "B"}));
    const std::unique_ptr<DataObjects::Variant> variant = list.createCopy();
    auto& copy = dynamic_cast<TraceList&>(*variant);
    ASSERT_EQ(copy.getTraceCount(), 2u);
    EXPECT_EQ(copy[0].get(), list[0].get());

    const std::shared_ptr<I_Trace> incoming = traceWithId("A");
    // The clash renames the first trace, which both lists share, so the original list sees the new
    // name. The added pointer goes into the copy's own container, so the original still counts
    // two.
    copy.addTrace(incoming);
    EXPECT_EQ(list[0]->getIdentifier(), "TraceId_0");
    EXPECT_EQ(list.getTraceCount(), 2u);
}

TEST(TraceListTest, MovedListLeavesAnEmptyOne)
{
    TraceList list(tracesWithIds({"A"}));
    TraceList moved(std::move(list));
    EXPECT_EQ(identifiersOf(moved), QStringList{"A"});
    EXPECT_TRUE(list.isEmpty()); // NOLINT(bugprone-use-after-move)
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
}

TEST(TraceListTest, NullTraceIsRefusedAndLeavesTheListWhole)
{
    TraceList list(tracesWithIds({"A"}));
    const QString message = "A trace list can't hold a null trace.";
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { list.addTrace(std::shared_ptr<I_Trace>()); }),
              message);
    // The null comes after a valid trace whose name clashes with the listed "A". It has to be
    // found before anything is added or renamed, or the last check would see a further entry or a
    // changed name.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { list.addTrace(TraceList::Traces{traceWithId("A"), nullptr}); }),
              message);
    // A refused assignment keeps the old content, so the list must not be emptied before the new
    // traces are checked.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { list = TraceList::Traces{nullptr}; }), message);
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { TraceList(TraceList::Traces{nullptr}); }), message);
    EXPECT_EQ(identifiersOf(list), QStringList{"A"});
}

TEST(TraceListTest, TypeAndAttributes)
{
    const TraceList list(tracesWithIds({"A"}));
    EXPECT_EQ(list.getTypeIdentifier(), "TraceList");
    const DataObjects::GlobalAndFrameAttributes attributes = list.getAllAttributes();
    EXPECT_TRUE(attributes.global.isEmpty());
    EXPECT_TRUE(attributes.frames.empty());
    // The %1 is the place for the number, as in TraceId_0.
    EXPECT_EQ(DataObjects::TraceIdPattern, "TraceId_%1");
}

} // namespace trace_test_file
