/*
 * Checks ScalarFieldsOnFrame, a container of scalar fields that shows one plane of a frame: its
 * entries are the "TS:" components, and writing to a field changes the plane itself. The tests
 * mostly change something through the view and read it back from the frame with Value, TypeOf and
 * ScaleOf, so the view does not vouch for itself. A component spans all planes of its frame, hence
 * whatever would remove or replace one is refused when there are several planes. Refused calls
 * must leave frame and source as they were.
 */
#include "PixelTestSupport.h"

#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFieldFromFrame.h"
#include "Tessera/ScalarFieldToBuffer.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scalar_fields_on_frame_test_file {

using DataObjects::CopyScalarFieldToFrameTypedScalar;
using DataObjects::ScalarField;
using DataObjects::ScalarFields;
using DataObjects::Private::ScalarFieldsOnFrame;
using Mv::LinearScale;

namespace {

using Frame = std::unique_ptr<BufferApi::I_FrameImage>;

// A 3 x 2 float frame of the given number of planes with the typed scalars named, each of
// its type, in this component order.
Frame FrameWith(unsigned planes, const std::vector<std::pair<std::string, BufferApi::E_DataType>>& scalars)
{
    // The frame's own image is float as well; only the names given the prefix below count as
    // scalar fields, so "a" is read back from the frame as "TS:a".
    Frame frame(BufferApi::CreateImageFrame(BufferApi::DT_FLOAT, 3, 2, planes));
    for (const auto& [name, type] : scalars)
        frame->AddComponent("TS:" + name, type);
    return frame;
}

double Value(const BufferApi::I_Frame& frame, const std::string& component, unsigned x, unsigned y, unsigned z)
{
    return frame.GetValue(frame.GetComponentIndex(component), x, y, z);
}

BufferApi::E_DataType TypeOf(const BufferApi::I_Frame& frame, const std::string& component)
{
    return frame.GetComponentByName(component)->GetDataType();
}

const LinearScale& ScaleOf(const BufferApi::I_Frame& frame, const std::string& component)
{
    return frame.GetComponentByName(component)->GetScale();
}

// Also the answer to adding or copying a field of another type under a present name, because that
// means removing the old component. Assigning a whole container puts "Assignment not possible: "
// in front.
const QString multiPlaneRemoval = "Removing scalar fields of multi-plane-frames is not supported.";

TEST(ScalarFieldsOnFrame, ListsTheTypedScalarsSorted)
{
    Frame frame = FrameWith(1, {{"b", BufferApi::DT_FLOAT}});
    frame->AddMaskComponent();
    frame->AddComponent("TS:B", BufferApi::DT_WORD);
    frame->AddComponent("TS:a", BufferApi::DT_BYTE);
    ScalarFieldsOnFrame view(*frame, 0);
    // Upper case sorts before lower case, whatever the component order, and the mask is not
    // listed.
    EXPECT_EQ(view.GetNames(), (QList<QString>{"B", "a", "b"}));
    EXPECT_EQ(view.size(), 3u);
    EXPECT_FALSE(view.empty());
    // Iteration has to follow the same order as GetNames.
    std::vector<QString> iterated;
    for (const auto& entry : view)
        iterated.push_back(entry.first);
    EXPECT_EQ(iterated, (std::vector<QString>{"B", "a", "b"}));
    EXPECT_EQ(view.Get("B")->GetDataType(), DataObjects::DT_WORD);

    Frame bare = FrameWith(1, {});
    ScalarFieldsOnFrame empty(*bare, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
}

TEST(ScalarFieldsOnFrame, WritesThroughAFieldLandInThePlaneAndTheComponentScale)
{
    Frame frame = FrameWith(2, {{"a", BufferApi::DT_INT32}});
    // The view shows plane 1, so the -7 must appear there while plane 0 stays 0. The scale belongs
    // to the component and thus counts for both planes.
    auto view = DataObjects::GetScalarFields(*frame, 1);
    auto field = view->Get<int>("a");
    field->SetPixel(2, 1, -7);
    field->SetScaleI(LinearScale(0.5, 1.0, "m/s", "speed"));
    EXPECT_EQ(Value(*frame, "TS:a", 2, 1, 1), -7.0);
    EXPECT_EQ(Value(*frame, "TS:a", 2, 1, 0), 0.0);
    EXPECT_EQ(ScaleOf(*frame, "TS:a"), LinearScale(0.5, 1.0, "m/s", "speed"));

    // A copy has memory and a scale of its own.
    ScalarField<int> copy(*field);
    copy.SetPixel(0, 0, 9);
    copy.SetScaleI(LinearScale());
    EXPECT_EQ(Value(*frame, "TS:a", 0, 0, 1), 0.0);
    EXPECT_EQ(ScaleOf(*frame, "TS:a").getUnit(), "m/s");
}

TEST(ScalarFieldsOnFrame, RefusesTypedScalarsWithoutFieldType)
{
    Frame frame = FrameWith(1, {{"a", BufferApi::DT_FLOAT}, {"c", BufferApi::DT_RGB}});
    // One RGB typed scalar makes the whole view fail at construction, even though "a" is usable.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ScalarFieldsOnFrame view(*frame, 0); }),
              "RGB scalar field is not supported.");
    // An unknown name and a plane that does not exist are told apart by the text; the frame has
    // one plane, so index 1 is already too high.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::GetScalarField(*frame, "x", 0); }),
              "No scalar field of name 'x' found.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::GetScalarField(*frame, "a", 1); }),
              "No scalar field of name 'a' found for given plane.");
}

TEST(ScalarFieldsOnFrame, TypedAdditionMakesOrReusesTheComponent)
{
    Frame frame = FrameWith(1, {});
    ScalarFieldsOnFrame view(*frame, 0);
    // Without a type the new component is float, with factor 1, offset 0 and no unit.
    auto added = view.Add("n");
    EXPECT_EQ(TypeOf(*frame, "TS:n"), BufferApi::DT_FLOAT);
    EXPECT_EQ(ScaleOf(*frame, "TS:n"), LinearScale(1.0, 0.0, "", ""));
    added->SetPixel(1, 1, 3.0f);
    // Marks the component, so that reuse can be told from replacement: the next Add clears the
    // pixels from 3 to 0, but the unit "K" is still there.
    frame->GetComponentByName("TS:n")->SetScale(LinearScale(2.0, 0.0, "K", "t"));
    view.Add("n");
    EXPECT_EQ(Value(*frame, "TS:n", 1, 1, 0), 0.0);
    EXPECT_EQ(ScaleOf(*frame, "TS:n").getUnit(), "K");
    EXPECT_EQ(view.Add("n", 2.5f)->GetPixel(2, 0), 2.5f);
    EXPECT_EQ(Value(*frame, "TS:n", 2, 0, 0), 2.5);

    // Another type replaces the component on a one-plane frame.
    view.Add(BufferApi::DT_WORD, "n", nullptr);
    EXPECT_EQ(TypeOf(*frame, "TS:n"), BufferApi::DT_WORD);
    // The view's own entries must follow the replacement too, not only the frame.
    EXPECT_EQ(view.begin()->second->GetDataType(), DataObjects::DT_WORD);

    // The six values match the 3 x 2 frame, so it is the handing over of memory that is refused
    // and not its size. The fields of a view live in the frame's planes.
    std::vector<float> memory(6, 1.0f);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Add(BufferApi::DT_FLOAT, "m", memory.data()); }),
              "ScalarFieldsOnFrame::Add does not allow transfer of ownership.");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { view.Add(BufferApi::DT_RGB, "m", nullptr); }),
              "Unsupported scalar data type");
    // Neither refusal may leave a half-made component behind.
    EXPECT_FALSE(view.Contains("m"));
    // Only the kind of exception matters here, not its text; RaisedBy gives "<no exception>" when
    // nothing is thrown.
    EXPECT_NE(RaisedBy<RTE::VerificationFailed>([&] { view.Add(""); }), "<no exception>");
    EXPECT_EQ(view.GetNames(), (QList<QString>{"n"}));
}

TEST(ScalarFieldsOnFrame, ReplacingAComponentOfAMultiPlaneFrameIsRefusedBeforeAnythingChanges)
{
    Frame frame = FrameWith(2, {{"a", BufferApi::DT_INT32}});
    // The value sits in plane 0 while the view shows plane 1. Replacing the component through the
    // view would destroy it.
    frame->SetValue(frame->GetComponentIndex("TS:a"), 0, 0, 0, 6);
    ScalarFieldsOnFrame view(*frame, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Add("a"); }), multiPlaneRemoval);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Remove("a"); }), multiPlaneRemoval);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Clear(); }),
              "Clearing scalar fields of multi-plane-frames is not supported.");
    ScalarField<float> floats(3, 2, LinearScale());
    floats.InitializeWithZeros();
    // The free function follows the same rule: float cannot go into the INT32 component "a"
    // without replacing it.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CopyScalarFieldToFrameTypedScalar(floats, *frame, "a", 0); }),
              multiPlaneRemoval);
    EXPECT_EQ(TypeOf(*frame, "TS:a"), BufferApi::DT_INT32);
    EXPECT_EQ(Value(*frame, "TS:a", 0, 0, 0), 6.0);
    // Removing a name that is not there does nothing and is allowed even with two planes.
    view.Remove("absent");

    Frame bare = FrameWith(2, {});
    // Clear goes by the number of planes alone, so it refuses although this frame has no scalar
    // field to lose.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ScalarFieldsOnFrame(*bare, 0).Clear(); }),
              "Clearing scalar fields of multi-plane-frames is not supported.");
}

TEST(ScalarFieldsOnFrame, CopyingOneFieldChecksPlaneAndSizeBeforeMakingTheComponent)
{
    Frame frame = FrameWith(2, {});
    ScalarField<double> field(3, 2, LinearScale(2.0, 1.0, "Pa", "p"));
    field.InitializeWithZeros();
    field.SetPixel(1, 0, 8.5);
    // The frame has planes 0 and 1, so 2 is the first invalid index.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CopyScalarFieldToFrameTypedScalar(field, *frame, "p", 2); }),
              "Invalid plane index 2");
    ScalarField<double> small(2, 2, LinearScale());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { CopyScalarFieldToFrameTypedScalar(small, *frame, "p", 0); }),
              "Size of TS and plane must be equal.");
    // Both checks run before the component is made; otherwise a refused copy would leave an empty
    // "TS:p" in the frame.
    EXPECT_EQ(frame->GetComponentIndex("TS:p"), -1);

    CopyScalarFieldToFrameTypedScalar(field, *frame, "p", 1);
    // A new component takes its type from the field, here double, although the frame's image is
    // float.
    EXPECT_EQ(TypeOf(*frame, "TS:p"), BufferApi::DT_DOUBLE);
    EXPECT_EQ(Value(*frame, "TS:p", 1, 0, 1), 8.5);
    EXPECT_EQ(ScaleOf(*frame, "TS:p"), LinearScale(2.0, 1.0, "Pa", "p"));
}

TEST(ScalarFieldsOnFrame, SynchronisingMakesTheFrameHoldTheSourcesFields)
{
    // Together with the source this covers the three cases: "a" changes its type from float to
    // INT32, "b" is missing in the source and must go, and "c" is new.
    Frame frame = FrameWith(1, {{"a", BufferApi::DT_FLOAT}, {"b", BufferApi::DT_INT32}});
    ScalarFields source(3, 2);
    auto a = source.Add(BufferApi::DT_INT32, "a", nullptr);
    DataObjects::CastScalarFieldTo<int>(*a).SetPixel(2, 1, 42);
    a->SetScaleI(LinearScale(3.0, 0.0, "V", "a"));
    auto c = source.Add(BufferApi::DT_DOUBLE, "c", nullptr);
    DataObjects::CastScalarFieldTo<double>(*c).SetPixel(0, 1, -1.5);
    c->SetScaleI(LinearScale(1.0, 2.0, "K", "c"));

    ScalarFieldsOnFrame view(*frame, 0);
    view = source;
    EXPECT_EQ(frame->GetComponentIndex("TS:b"), -1);
    EXPECT_EQ(TypeOf(*frame, "TS:a"), BufferApi::DT_INT32);
    EXPECT_EQ(TypeOf(*frame, "TS:c"), BufferApi::DT_DOUBLE);
    EXPECT_EQ(Value(*frame, "TS:a", 2, 1, 0), 42.0);
    EXPECT_EQ(Value(*frame, "TS:c", 0, 1, 0), -1.5);
    EXPECT_EQ(ScaleOf(*frame, "TS:a"), LinearScale(3.0, 0.0, "V", "a"));
    EXPECT_EQ(ScaleOf(*frame, "TS:c"), LinearScale(1.0, 2.0, "K", "c"));
    // Iteration works straight after the assignment, so the view has kept its own entries in step
    // with the frame.
    EXPECT_EQ(view.begin()->first, "a");

    ScalarFields wrongSize(2, 2);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = wrongSize; }),
              "Source's frame size must be identical to target's frame size.");
}

TEST(ScalarFieldsOnFrame, SynchronisingAMultiPlaneFrameOnlyWritesIntoPresentNames)
{
    Frame frame = FrameWith(2, {{"a", BufferApi::DT_FLOAT}});
    ScalarFields source(3, 2);
    source.Add("a", 4.0f)->SetScaleI(LinearScale(5.0, 0.0, "u", "d"));
    ScalarFieldsOnFrame view(*frame, 1);
    // Name and type match, so nothing has to be removed and the values go into plane 1 only. The
    // scale is that of the whole component.
    view.DeepCopyFrom(source);
    EXPECT_EQ(Value(*frame, "TS:a", 1, 1, 1), 4.0);
    EXPECT_EQ(Value(*frame, "TS:a", 1, 1, 0), 0.0);
    EXPECT_EQ(ScaleOf(*frame, "TS:a").getFactor(), 5.0);

    ScalarFields other(3, 2);
    // Taking over this source would mean removing "a", which two planes forbid; "a" is still
    // listed afterwards.
    other.Add("z");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { view = other; }),
              "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported.");
    EXPECT_EQ(view.GetNames(), (QList<QString>{"a"}));
}

TEST(ScalarFieldsOnFrame, ChangesByOthersShowAtOnceButStopIteration)
{
    Frame frame = FrameWith(1, {{"a", BufferApi::DT_FLOAT}});
    ScalarFieldsOnFrame first(*frame, 0);
    ScalarFieldsOnFrame second(*frame, 0);
    // The component is added behind the back of the first view. Its lookups by name ask the frame
    // and find "b", but its entries for iteration are out of date, so begin and end throw instead
    // of passing over "b".
    second.Add("b");
    EXPECT_TRUE(first.Contains("b"));
    EXPECT_EQ(first.GetNames(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(first.Get("b")->GetDataType(), DataObjects::DT_FLOAT);
    const QString inconsistent = "Inconsistent scalar fields beween DataObjects and I_Frame.";
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { first.begin(); }), inconsistent);
    // as_const selects the const overload, so both the const and the non-const form are covered.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { std::as_const(first).end(); }), inconsistent);
    EXPECT_NO_THROW(second.begin());
}

TEST(ScalarFieldsOnFrame, RenamingRenamesTheComponent)
{
    Frame frame = FrameWith(2, {{"a", BufferApi::DT_INT32}, {"b", BufferApi::DT_FLOAT}});
    frame->SetValue(frame->GetComponentIndex("TS:a"), 1, 1, 1, 3);
    ScalarFieldsOnFrame view(*frame, 1);
    // Renaming is allowed with two planes, because no pixels are dropped: the 3 in plane 1 is
    // found under the new name.
    view.Rename("a", "q");
    EXPECT_EQ(frame->GetComponentIndex("TS:a"), -1);
    EXPECT_EQ(Value(*frame, "TS:q", 1, 1, 1), 3.0);
    EXPECT_EQ(view.GetNames(), (QList<QString>{"b", "q"}));
    // "a" came first before it was renamed; as "q" it sorts behind "b", and the entries of the
    // view have to be reordered accordingly.
    EXPECT_EQ(view.begin()->first, "b");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Rename("q", "b"); }),
              "Scalar field already contains item of the new name.");
    // An unknown old name is ignored, while a new name already in use is an error.
    view.Rename("absent", "r");
    EXPECT_EQ(view.GetNames(), (QList<QString>{"b", "q"}));
}

TEST(ScalarFieldsOnFrame, MovingOutOfAViewKeepsTheFieldsAndEmptiesTheFrame)
{
    Frame frame = FrameWith(1, {{"a", BufferApi::DT_INT32}});
    frame->SetValue(frame->GetComponentIndex("TS:a"), 2, 0, 0, 11);
    auto view = std::make_unique<ScalarFieldsOnFrame>(*frame, 0);
    ScalarFields target(std::move(*view));
    // Moving out takes the component from the frame as well, so the frame and the new container
    // never both claim the field.
    EXPECT_EQ(frame->GetComponentIndex("TS:a"), -1);
    // View and frame are destroyed before the values are read; the moved fields must not depend on
    // either. The view goes first because it refers to the frame.
    view.reset();
    frame.reset();
    EXPECT_EQ(target.GetSizeOfScalarFields().width, 3u);
    EXPECT_EQ(target.GetSizeOfScalarFields().height, 2u);
    EXPECT_EQ(target.Get<int>("a")->GetPixel(2, 0), 11);

    Frame planes = FrameWith(2, {{"a", BufferApi::DT_INT32}});
    ScalarFieldsOnFrame multi(*planes, 0);
    ScalarFields kept(1, 1);
    // Moving out would have to clear the frame, which two planes forbid. The target stays empty
    // and the component stays in the frame.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { kept = std::move(multi); }),
              "Clearing scalar fields of multi-plane-frames is not supported.");
    EXPECT_TRUE(kept.empty());
    EXPECT_NE(planes->GetComponentIndex("TS:a"), -1);
}

TEST(ScalarFieldsOnFrame, MovingIntoAViewLandsInTheFrame)
{
    Frame frame = FrameWith(1, {{"a", BufferApi::DT_FLOAT}});
    ScalarFieldsOnFrame view(*frame, 0);
    // The assignment below goes through the base class, as in code that knows only ScalarFields,
    // and must still write into the frame.
    ScalarFields& target = view;
    ScalarFields source(3, 2);
    source.Add(BufferApi::DT_INT32, "x", nullptr);
    source.Get<int>("x")->GetDataT()(2, 1) = 9;
    target = std::move(source);
    // The source is left empty with a width of 0, so it needs a new size before it can take fields
    // of 3 x 2 again.
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.GetSizeOfScalarFields().width, 0u);
    EXPECT_EQ(frame->GetComponentIndex("TS:a"), -1);
    EXPECT_EQ(TypeOf(*frame, "TS:x"), BufferApi::DT_INT32);
    EXPECT_EQ(Value(*frame, "TS:x", 2, 1, 0), 9.0);
    // "a" was not in the source and is gone, so "x" is now the first entry.
    EXPECT_EQ(view.begin()->first, "x");

    struct Case
    {
        const char* what;
        unsigned planes;
        Math::Size2T<unsigned int> size;
        QString message;
    };
    // The first case differs in size only, 2 x 2 against 3 x 2. The second has the right size but
    // would need "a" removed from a frame of two planes.
    for (const Case& c : {Case{"other size", 1, {2, 2}, "Source's frame size must be identical to target's frame size."},
                          Case{"removal on two planes", 2, {3, 2},
                               "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported."}}) {
        Frame kept = FrameWith(c.planes, {{"a", BufferApi::DT_FLOAT}});
        ScalarFieldsOnFrame keptView(*kept, 0);
        ScalarFields refused(c.size);
        refused.Add("y", 3.0f);
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { keptView.MoveFrom(std::move(refused)); }), c.message) << c.what;
        // A refused move must not have taken anything from the source. Pixel (1, 1) exists in both
        // sizes, so the same check serves both cases.
        EXPECT_EQ(refused.Get<float>("y")->GetPixel(1, 1), 3.0f) << c.what;
        EXPECT_EQ(keptView.GetNames(), (QList<QString>{"a"})) << c.what;
    }
}

TEST(ScalarFieldsOnFrame, NamesOutsideLatin1BecomeQuestionMarks)
{
    Frame frame = FrameWith(1, {});
    ScalarFieldsOnFrame view(*frame, 0);
    // The alpha is outside Latin-1 and becomes a question mark, while the micro sign fits and is
    // stored as the single byte b5. Names that differ only in such outside characters therefore
    // meet in the same component.
    view.Add(QString::fromUtf8("\u03b1x\u00b5"));
    EXPECT_NE(frame->GetComponentIndex("TS:?x\xb5"), -1);
    // The view reports the name as the frame holds it, not as it was passed to Add.
    EXPECT_EQ(view.GetNames(), (QList<QString>{QString::fromUtf8("?x\u00b5")}));
}

} // namespace

} // namespace scalar_fields_on_frame_test_file
