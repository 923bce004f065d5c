#pragma once

#include "Tessera/AttributesDictionary.h"

#include "Keel/Locations.h"
#include "Keel/ServiceVisibility.h"
#include "Keel/tests/EnvironmentTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The test dictionary, also copied into the read-only settings folder beside the tests.
inline QString dictionaryFixture()
{
    return QStringLiteral(BRINDLE_TEST_DATA "/ReadOnlySettings/Attributes.xml");
}

// Settings folders in a scratch folder, the customer level, and the dictionary read from the
// test file (group definitions and chosen project stay as earlier tests of the process left them).
class DictionaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        for (const char* name : {"APPDATA", "ALLUSERSPROFILE", "PUBLIC", "HOME"}) {
            const QString folder = scratch.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            variables.push_back(std::make_unique<ScopedVariable>(name, folder.toStdString()));
        }
        RTE::Locations::Private::reset();
        Service::SetVisibilityLevel(Service::CustomerLevel);
        dictionary().reset(dictionaryFixture());
    }

    void TearDown() override
    {
        Service::SetVisibilityLevel(Service::CustomerLevel);
        variables.clear();
        RTE::Locations::Private::reset();
    }

    static DataObjects::AttributesDictionary& dictionary() { return DataObjects::AttributesDictionary::getInstance(); }

    QTemporaryDir scratch;
    std::vector<std::unique_ptr<ScopedVariable>> variables;
};
