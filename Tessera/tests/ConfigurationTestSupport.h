#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// What the tests of the decoder and transformer configuration files share.

// The configuration that Configuration::load reads from the text.
template <class Configuration>
Configuration configurationLoadedFrom(const QByteArray& text)
{
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    return Configuration::load(device);
}

inline QByteArray configurationFileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A fresh folder for the files of one test.
class ConfigurationFolder : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_folder;
};
