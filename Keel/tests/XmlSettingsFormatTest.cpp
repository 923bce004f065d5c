/*
 * Checks that RTE::XmlSettingsFormat serves to derive file paths ending in .xml and not to store:
 * a QSettings using it reports an error after sync and creates no file.
 */
#include "Keel/XmlSettingsFormat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace xml_settings_format_test_file {

namespace {

TEST(XmlSettingsFormat, GivesXmlPathsAndNeverStoresAnything)
{
    const QSettings::Format format = RTE::XmlSettingsFormat();
    // QSettings::registerFormat would give a new format on each call, so a repeated call has to
    // return the first one.
    EXPECT_EQ(RTE::XmlSettingsFormat(), format);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/probe.xml");
    {
        QSettings settings(path, format);
        EXPECT_EQ(settings.fileName(), path);
        settings.setValue(QStringLiteral("key"), 1);
        settings.sync();
        EXPECT_NE(settings.status(), QSettings::NoError);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    QSettings scoped(format, QSettings::UserScope, QStringLiteral("Org"), QStringLiteral("App"));
    EXPECT_TRUE(scoped.fileName().endsWith(QStringLiteral("/Org/App.xml")));
}

} // namespace

} // namespace xml_settings_format_test_file
