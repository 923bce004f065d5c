/*
 * Checks the fixed binary records of a particle field set against bytes written out by hand. The
 * helper encoded() turns a record into Record::Size bytes, and the single test compares them with
 * what a Bytes builder puts together value by value, then decodes such bytes and looks at chosen
 * fields. The current form comes first; the older form follows, with its two version 0 layouts,
 * whose lengths differ from version 1.
 */
#include "Cohort/ParticleFieldSetLayout.h"

#include "SideStreamFixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <array>

namespace particle_field_set_layout_test_file {

namespace {

using SideStreamFixtures::Bytes;
namespace Files = SetApi::Private::ParticleFiles;

template <class Record>
QByteArray encoded(const Record& record)
{
    // The array starts uninitialised, so encode() has to write all Record::Size bytes; one it
    // skipped would hold an arbitrary value and make the comparison unreliable.
    std::array<char, Record::Size> bytes;
    record.encode(bytes.data());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Each record encodes to the bytes assembled from its layout table and decodes back from them.
TEST(ParticleFieldSetLayout, RecordsHaveTheirTableLayouts)
{
    // The bytes run version, snapshots per block, block count, scalar count, then two boxes with
    // the minimum corner first: 4 * 4 + 12 * 8 = 112. The version is not assigned here, so the
    // leading 2 has to come from the record itself.
    Files::InfoV2 info;
    info.snapshotsPerBlock = 4;
    info.blockCount = 3;
    info.scalarCount = 2;
    info.measurementVolume = {-1.0, -2.0, -3.0, 1.0, 2.0, 3.0};
    info.calibrationVolume = {0.5, 0.25, 0.125, 8.0, 16.0, 32.0};
    const QByteArray infoBytes = Bytes().u32(2).u32(4).u32(3).u32(2).f64(-1).f64(-2).f64(-3).f64(1).f64(2).f64(3)
                                     .f64(0.5).f64(0.25).f64(0.125).f64(8).f64(16).f64(32);
    EXPECT_EQ(encoded(info), infoBytes);
    EXPECT_EQ(Files::InfoV2::decode(infoBytes.constData()).calibrationVolume, info.calibrationVolume);

    // The record is packed: one byte for the flag, then 4 + 8 + 8 + 8 + 4 + 8 + 8, 49 in all, so
    // the fields after the flag are unaligned. The patterned numbers expose a wrong byte order,
    // and -12 a lost sign.
    Files::SnapshotPosition position;
    position.stored = 1;
    position.fileNumber = 0x01020304;
    position.snapshotOffset = 0x1122334455667788ull;
    position.scalarOffset = 9;
    position.shapeOffset = 10;
    position.particleCount = 11;
    position.seconds = -12;
    position.picoseconds = 999999999999ull;
    const QByteArray positionBytes = QByteArray(1, '\1') + QByteArray(Bytes()
                                                                           .u32(0x01020304)
                                                                           .u64(0x1122334455667788ull)
                                                                           .u64(9)
                                                                           .u64(10)
                                                                           .u32(11)
                                                                           .i64(-12)
                                                                           .u64(999999999999ull));
    EXPECT_EQ(encoded(position), positionBytes);
    const Files::SnapshotPosition back = Files::SnapshotPosition::decode(positionBytes.constData());
    EXPECT_EQ(back.snapshotOffset, position.snapshotOffset);
    EXPECT_EQ(back.seconds, -12);
    EXPECT_EQ(back.picoseconds, position.picoseconds);

    // The track count is unaligned, right after the version.
    Files::TrackFileHeader tracks;
    tracks.version = 2;
    tracks.trackCount = 0x0102030405060708ull;
    tracks.recordSize = 12;
    const QByteArray trackBytes = Bytes().u32(2).u64(0x0102030405060708ull).u32(12);
    EXPECT_EQ(encoded(tracks), trackBytes);
    EXPECT_EQ(Files::TrackFileHeader::decode(trackBytes.constData()).trackCount, tracks.trackCount);

    EXPECT_EQ(encoded(Files::SnapshotInfoV2{7, 8, -9, 10}), QByteArray(Bytes().u32(7).u32(8).i64(-9).u64(10)));
    EXPECT_EQ(encoded(Files::TrackRecordV2{1, 0xFFFFFFFFu, 0}), QByteArray(Bytes().u32(1).u32(0xFFFFFFFFu).u32(0)));
    EXPECT_EQ(encoded(Files::SnapshotFileHeader{1, 4, 24, 32}), QByteArray(Bytes().u32(1).u32(4).u32(24).u32(32)));

    // The older form.
    Files::InfoV1 older;
    older.snapshotCount = 5;
    older.t0 = 0.5;
    older.timeStep = 0.001;
    older.trackCount = 6;
    older.volume = {1, 2, 3, 4, 5, 6};
    const QByteArray olderBytes =
        Bytes().u32(1).u32(5).f64(0.5).f64(0.001).u64(6).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    EXPECT_EQ(encoded(older), olderBytes);
    // Version 0 stops before the box. The 24 filler bytes stand where version 1 has its six
    // floats, so decode() must go by the version and leave the box at zero instead of reading
    // them.
    QByteArray version0 = olderBytes.left(Files::InfoV1::SizeVersion0);
    version0[0] = 0;
    version0 += QByteArray(24, '\x7f');
    const Files::InfoV1 read0 = Files::InfoV1::decode(version0.constData());
    EXPECT_EQ(read0.trackCount, 6u);
    EXPECT_EQ(read0.volume, (std::array<float, 6>{}));
    EXPECT_EQ(encoded(Files::SnapshotInfoV1{3, 4, 0.25}), QByteArray(Bytes().u32(3).u32(4).f64(0.25)));
    EXPECT_EQ(encoded(Files::ParticleV1{9, 1, 2, 3, 4}), QByteArray(Bytes().u64(9).f32(1).f32(2).f32(3).f32(4)));

    Files::TrackRecordV1 track;
    track.firstSnapshotIndex = 2;
    track.trackIndex = 3;
    track.particleCount = 4;
    track.range = {-1, 1, -2, 2, -3, 3};
    const QByteArray trackV1 = Bytes().u32(2).u64(3).u32(4).f32(-1).f32(1).f32(-2).f32(2).f32(-3).f32(3);
    EXPECT_EQ(encoded(track), trackV1);
    // Version 0 has eight more bytes between the track index and the particle count, 48 instead of
    // 40, so it needs a decoder of its own: the version 1 offsets would take the count from the
    // padding.
    const QByteArray trackV0 =
        Bytes().u32(2).u64(3).zeros(8).u32(4).f32(-1).f32(1).f32(-2).f32(2).f32(-3).f32(3);
    ASSERT_EQ(trackV0.size(), qsizetype(Files::TrackRecordV1::SizeVersion0));
    const Files::TrackRecordV1 read = Files::TrackRecordV1::decodeVersion0(trackV0.constData());
    EXPECT_EQ(read.particleCount, 4u);
    EXPECT_EQ(read.range, track.range);
    EXPECT_EQ(read.trackIndex, 3u);
}

} // namespace

} // namespace particle_field_set_layout_test_file
