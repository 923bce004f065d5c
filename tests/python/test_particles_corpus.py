"""Every input of the particle-field set fuzz corpus, unpacked into a set folder as the fuzz
target does, read with brindle.io.particles: it raises or reads, never crashes."""

import struct
from pathlib import Path

import pytest

from brindle.io.particles import read_particles

CORPUS = Path(__file__).resolve().parents[2] / "fuzz" / "corpora" / "particle_set"
# The files that the input's records name, by their first byte (fuzz/particle_set.cpp).
NAMES = ["info.bin", "snapshots.bin", "snapshotpositions.bin", "tracks.bin", "scales.xml", "shapes.bin",
         "attributes.attr", "attributesblocks.attr", "scalars_0.bin", "scalars_1.bin", "snapshots_1.bin",
         "scalars_0_1.bin", "scalars_1_1.bin", "shapes_1.bin", "snapshots_2.bin", "scalars_0_2.bin",
         "scalars_1_2.bin", "shapes_2.bin"]


def unpack(data, folder):
    folder.mkdir()
    folder.with_name(folder.name + ".set").write_text(
        f"// set file <{folder}.set>\n\n#GROUP Sets\nSetType = 32768;\nSetStart = 1;\nSetInc = 1;\nSetEnd = 0;\n"
        'SetIdentifier = "ParticleField";\n')
    at = 1
    while at + 5 <= len(data):
        name = data[at]
        (length,) = struct.unpack_from("<I", data, at + 1)
        at += 5
        if name < len(NAMES):
            (folder / NAMES[name]).write_bytes(data[at:at + length])
        at += min(length, len(data) - at)


def test_the_corpus_is_there():
    assert any(CORPUS.iterdir())


@pytest.mark.parametrize("input_file", sorted(CORPUS.iterdir()), ids=lambda p: p.name)
def test_corpus_input_raises_or_reads(tmp_path, input_file):
    data = input_file.read_bytes()
    if not data:
        return
    folder = tmp_path / "set"
    unpack(data, folder)
    try:
        field = read_particles(str(folder))
    except RuntimeError:
        return
    for operation in (lambda: [field[b] for b in range(len(field))], field.times, field.tracks,
                      lambda: [field.single_track(t) for t in range(field.track_count)]):
        try:
            operation()
        except (RuntimeError, IndexError):
            pass
