// Sets of the kinds that read their files after they opened them (scatter plots, XY plots, 3-D
// objects, multi-sets of image sets), opened, read, then copied over by a larger set of the kind:
// their size and the items they give are those of the set they opened, or they raise naming the
// set as replaced since it was opened; opened anew, the path gives the copy.
#include "MultiSetTestSupport.h"
#include "ReplacedSetFixtures.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/XYPlotSet.h"
#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Object3D.h"
#include "Tessera/ScatterPlot.h"
#include "Tessera/XYPlot.h"
#include "Tessera/XYPlotList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace replaced_open_sets_test_file {

namespace {

// Makes a set of the kind at the path whose item i carries the attribute "Origin" = base + i.
using Maker = std::function<void(const QString& path, unsigned items, unsigned base)>;

QString Origin(unsigned base, unsigned i)
{
    return QString::number(base + i);
}

DataObjects::AttributesContainer Attributes(unsigned base, unsigned i)
{
    DataObjects::AttributesContainer attributes;
    attributes.setAttributeValue("Origin", Origin(base, i));
    return attributes;
}

void ScatterPlots(const QString& path, unsigned items, unsigned base)
{
    const auto set = SetApi::ScatterPlotSet::Create(path, QString(), false);
    for (unsigned i = 0; i < items; ++i) {
        DataObjects::ScatterPlot plot({DataObjects::ScatterPlotPoint({{double(base + i), true}})},
                                      {Mv::LinearScale()}, {QString()});
        plot.Attributes().setAttributeValue("Origin", Origin(base, i));
        set->AppendScatterPlot(plot);
    }
    set->Close();
}

void XYPlots(const QString& path, unsigned items, unsigned base)
{
    const auto set = SetApi::XYPlotSet::Create(path, QString());
    for (unsigned i = 0; i < items; ++i) {
        DataObjects::XYPlotList list(std::vector<DataObjects::XYPlot>{DataObjects::XYPlot(
            QStringLiteral("p"), std::vector<DataObjects::XYPlotPoint>{{1.0, double(base + i)}}, Mv::LinearScale(),
            Mv::LinearScale())});
        list.setGlobalAttributes(Attributes(base, i));
        set->AppendXYPlotList(list);
    }
    set->Close();
}

void Objects3D(const QString& path, unsigned items, unsigned base)
{
    const auto set = SetApi::Object3DSet::create(path, QString());
    for (unsigned i = 0; i < items; ++i) {
        DataObjects::Object3D object({Math::Point3T<float>(float(base + i), 0.0f, 0.0f)},
                                     {Math::Vector3T<float>(0.0f, 0.0f, 1.0f)}, {0});
        object.getAttributes().setAttributeValue("Origin", Origin(base, i));
        set->appendWithAbsoluteTransformation(object);
    }
    set->Close();
}

// One image sub-set of the items.
void MultiSetOfImages(const QString& path, unsigned items, unsigned base)
{
    const auto multiSet = SetApi::MultiSet::Create(path, QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    const std::shared_ptr<SetApi::I_Set> images =
        SetApi::C_SetFactory::Instance().Create(path + QStringLiteral("/run"), DataObjects::SetTypeIds::Image, false);
    for (unsigned i = 0; i < items; ++i) {
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
        BufferApi::C_BufferAttributes(buffer.get()).SetString("Origin", Origin(base, i));
        images->StoreBuffer(buffer.get(), i);
    }
    multiSet->AppendSubSet(QStringLiteral("run"), {});
    multiSet->Close();
}

struct KindCase
{
    const char* name;
    Maker make;
};

std::string CaseName(const testing::TestParamInfo<KindCase>& info)
{
    return info.param.name;
}

class ReplacedOpenSets : public ReplacedSetFixtures::UncachedSets<testing::TestWithParam<KindCase>>
{
};

TEST_P(ReplacedOpenSets, AnOpenSetGivesTheSetItOpenedOrSaysItWasReplaced)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const QString a = dir.filePath(QStringLiteral("A"));
    const QString b = dir.filePath(QStringLiteral("B"));
    GetParam().make(a, 2, 100);
    GetParam().make(b, 3, 200);
    const std::shared_ptr<SetApi::I_Set> opened = factory.Open(a, false);
    const auto origin = [&](unsigned i) {
        return opened->GetAttributes(i).global.attributeValue("Origin").value<QString>();
    };
    ASSERT_EQ(opened->getSize(), 2u);
    EXPECT_EQ(origin(0), Origin(100, 0));
    ASSERT_TRUE(factory.Copy(b, a, true, true));
    int replaced = 0;
    const auto ownOrReplaced = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The set %1 was replaced since it was opened").arg(a));
            ++replaced;
        }
    };
    ownOrReplaced([&] { EXPECT_EQ(opened->getSize(), 2u); });
    for (unsigned i = 0; i < 2; ++i) {
        ownOrReplaced([&] { EXPECT_EQ(origin(i), Origin(100, i)) << "item " << i; });
        ownOrReplaced([&] { EXPECT_NE(opened->load(i), nullptr); });
    }
    // The old set is gone once the copy returns: every read of its items says so.
    EXPECT_EQ(replaced, 4);
    const std::shared_ptr<SetApi::I_Set> copy = factory.Open(a, false);
    ASSERT_EQ(copy->getSize(), 3u);
    EXPECT_EQ(copy->GetAttributes(2).global.attributeValue("Origin").value<QString>(), Origin(200, 2));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacedOpenSets,
                         testing::Values(KindCase{"ScatterPlots", &ScatterPlots}, KindCase{"XYPlots", &XYPlots},
                                         KindCase{"Objects3D", &Objects3D},
                                         KindCase{"MultiSetOfImages", &MultiSetOfImages}),
                         CaseName);

} // namespace

} // namespace replaced_open_sets_test_file
