#include "Cohort/C_SetFactory.h"
#include "Cohort/CohortStartup.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ReaderWriter/ImageWriterFile.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetIndex.h"
#include "Cohort/SetTools.h"

#include "Keel/FeatureFlags.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace cohort_startup_test_file {

namespace {

// Each test runs in a process of its own, so this one sees the state right after the load.
TEST(CohortLoad, FrameSizeFlagIsRegisteredAndSwitchedInMemory)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    Service::FeatureFlags& flags = Service::FeatureFlags::instance();
    ASSERT_TRUE(flags.isFlagRegistered(SetApi::DifferentFrameSizesFlag));
    const auto listed = flags.getRegisteredFlagsForUI();
    const auto flag = std::find_if(listed.begin(), listed.end(),
                                   [](const auto& f) { return f.name == SetApi::DifferentFrameSizesFlag; });
    ASSERT_NE(flag, listed.end());
    EXPECT_EQ(flag->title, QStringLiteral("N12: Different frame sizes in IM7 and stream sets."));
    EXPECT_EQ(flag->version, QStringLiteral("NoRix 12"));

    EXPECT_FALSE(SetApi::supportsDifferentFrameSize());
    SetApi::enableDifferentFrameSizeSupport(true);
    EXPECT_TRUE(SetApi::supportsDifferentFrameSize());
    SetApi::enableDifferentFrameSizeSupport(false);
    EXPECT_FALSE(SetApi::supportsDifferentFrameSize());
}

// The registration table, row by row in load order; the rows other kinds add join this list.
TEST(CohortLoad, RegistrationTableInLoadOrder)
{
    const std::vector<std::string> rows = {
        "ImsFrameReader",
        "MaskReader",
        "C_ScalarFieldReader",
        "Set",
        "SET_TYPE_ID_RECORDING",
        "SET_TYPE_ID_IMAGE",
        "SET_TYPE_ID_RGB",
        "SET_TYPE_ID_VECTOR",
        "SET_TYPE_ID_PLOT",
        "SET_TYPE_ID_FOLDER",
        "SET_TYPE_ID_TRASHCAN",
        "SET_TYPE_ID_CALIBRATION",
        "SET_TYPE_ID_PROPERTIES",
        "SET_TYPE_ID_STRAIN_PLOT",
        "OpticalTransferFunctionSet",
        "VolumeSelfCalibrationResultSet",
        "RamanProcView",
        "RamanDBView",
        "Object3DFolder",
        "Hypersampling.Parameter",
        "HyperSamplingSet",
        "RecordingLoop",
        "Object3D",
        "PODImage",
        "PODVector",
        "C_AttributeReader",
        "ParticleField",
        "SET_TYPE_ID_SCATTER_PLOT",
        "StreamSet",
        "SET_TYPE_ID_XY_PLOT",
        "write semaphore",
        "C_ScaleReader",
        "C_TraceReader",
        "SetFileDesc",
        "SetIndex",
        "SetApiSupportsDifferentFrameSizes",
    };
    EXPECT_EQ(SetApi::Private::loadRegistrations(), rows);
}

// Each file-based kind creates a set of its type and opens it again.
TEST(CohortLoad, FileBasedSetKinds)
{
    struct Kind
    {
        QString identifier;
        int type;
        QString opened;
    };
    const std::vector<Kind> kinds = {
        {"SET_TYPE_ID_RECORDING", 4352, "SET_TYPE_ID_RECORDING"},
        {"SET_TYPE_ID_IMAGE", 256, "SET_TYPE_ID_IMAGE"},
        {"SET_TYPE_ID_RGB", 256, "SET_TYPE_ID_IMAGE"},
        {"SET_TYPE_ID_VECTOR", 512, "SET_TYPE_ID_VECTOR"},
        {"SET_TYPE_ID_PLOT", 1024, "SET_TYPE_ID_PLOT"},
        {"SET_TYPE_ID_FOLDER", 16384, "SET_TYPE_ID_FOLDER"},
        {"SET_TYPE_ID_TRASHCAN", 32768, "SET_TYPE_ID_TRASHCAN"},
        {"SET_TYPE_ID_CALIBRATION", 131072, "SET_TYPE_ID_CALIBRATION"},
        {"SET_TYPE_ID_PROPERTIES", 8192, "SET_TYPE_ID_PROPERTIES"},
        {"SET_TYPE_ID_STRAIN_PLOT", 1024, "SET_TYPE_ID_STRAIN_PLOT"},
    };
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    QTemporaryDir dir;
    for (const Kind& kind : kinds) {
        const QString path = dir.path() + u'/' + kind.identifier;
        const auto created = factory.Create(path, kind.identifier, false);
        ASSERT_TRUE(created->IsOpen()) << kind.identifier.toStdString();
        EXPECT_EQ(int(created->GetSetType()), kind.type) << kind.identifier.toStdString();
        EXPECT_EQ(created->GetTitle(), kind.identifier);
        created->Close();
        const auto opened = factory.Open(path, false);
        EXPECT_EQ(opened->GetTypeIdentifier(), kind.opened);
        QFile file(path + QStringLiteral(".set"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("SetIdentifier"), kind.identifier == QStringLiteral("SET_TYPE_ID_TRASHCAN"))
            << kind.identifier.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/SET_TYPE_ID_STRAIN_PLOT/Settings.PlotCalc.xml")));
    // Its typed create function refuses, so the factory hands out a set that is not open.
    EXPECT_FALSE(factory.CreateWithDepricatedSetType(QStringLiteral("SET_TYPE_ID_STRAIN_PLOT"), dir.path() + "/typed",
                                                     SetApi::I_Set::SET_TYPE_PLOT, false, false)
                     ->IsOpen());
    // "Set" has only the typed create function.
    EXPECT_FALSE(factory.Create(dir.path() + "/plain", QStringLiteral("Set"), false)->IsOpen());
    const auto typed = factory.CreateWithDepricatedSetType(QStringLiteral("Set"), dir.path() + "/plain",
                                                           SetApi::I_Set::SET_TYPE_VECTOR, false, false);
    ASSERT_TRUE(typed->IsOpen());
    EXPECT_EQ(typed->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_VECTOR"));
    // The identifier of sets with a callback is not a kind of this library.
    EXPECT_FALSE(factory.Create(dir.path() + "/callback", QStringLiteral("SetCL"), false)->IsOpen());
}

// Kinds without a create function: the factory makes nothing of them; "RecordingLoop" makes its
// multi-sets through the typed create function.
TEST(CohortLoad, KindsWithoutCreateFunction)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    QTemporaryDir dir;
    for (const char* identifier : {"StreamSet", "HyperSamplingSet", "RecordingLoop", "Set"}) {
        const QString path = dir.path() + u'/' + QLatin1String(identifier);
        EXPECT_FALSE(factory.Create(path, QString::fromLatin1(identifier), false)->IsOpen()) << identifier;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".set"))) << identifier;
    }
    EXPECT_FALSE(factory
                     .CreateWithDepricatedSetType(QStringLiteral("StreamSet"), dir.path() + "/stream",
                                                  SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, false, false)
                     ->IsOpen());
    const auto loop = factory.CreateWithDepricatedSetType(QStringLiteral("RecordingLoop"), dir.path() + "/loop",
                                                          SetApi::I_Set::SET_TYPE_NONE, false, false);
    ASSERT_TRUE(loop->IsOpen());
    EXPECT_NE(dynamic_cast<const SetApi::MultiSet*>(loop.get()), nullptr);
}

TEST(CohortLoad, MetaTypesAndWriteSemaphore)
{
    EXPECT_TRUE(QMetaType::fromName("SetApi::SetFileDesc").isValid());
    EXPECT_TRUE(QMetaType::fromName("SetApi::SetIndex").isValid());
    // Writers of other tests may have replaced the semaphore in this process: the load's own
    // count is read in a fresh run of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(SetApi::Private::writeSemaphorePermits() == 16u ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace cohort_startup_test_file
