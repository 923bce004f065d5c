"""A call that runs out of memory raises MemoryError, whichever allocation fails (the
library's own or numpy's), and writes nothing. Each call runs in a child interpreter whose
address space is capped a few MiB above what it holds once its input is ready."""

import ctypes
import os
import textwrap

import numpy as np
import pytest

from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
from brindle.types.particles import particle_t
from processes import run_python

# The address sanitizer reserves its shadow memory up front and ends the process when a
# capped address space refuses it more.
pytestmark = pytest.mark.skipif(hasattr(ctypes.CDLL(None), "__sanitizer_get_current_allocated_bytes"),
                                reason="a capped address space stops the sanitizer's allocator")

# 32 MiB of pixels and of particle rows, well beyond the room left to the call.
SIDE = 4096
PARTICLES = 2_000_000
ROOM = 8 * 2**20

CHILD = """
import resource, sys
import numpy as np
from brindle.io.glean import glean
from brindle.io.inscribe import arrays_to_buffer, inscribe
from brindle.io.particles import read_particles, write_particles
from brindle.types.frame import vec2c
from brindle.types.particles import particle_t

image = np.zeros(({side}, {side}), np.uint16)
image[::7, ::3] = 5
vectors = np.zeros(({side} // 2, {side} // 2), vec2c)
particles = np.ones({particles}, particle_t)
# Records of the other byte order are converted before they are stored; those of particle_t are
# written from where they lie.
swapped = particles.astype(particle_t.newbyteorder())
calls = {{
    "glean": lambda: glean("packed.im7"),
    "glean uncompressed": lambda: glean("plain.im7"),
    "inscribe": lambda: inscribe(image, "new.im7"),
    "inscribe uncompressed": lambda: inscribe(image, "new.im7", compress=False),
    "inscribe vectors": lambda: inscribe(vectors, "new.vc7", compress=False),
    "arrays_to_buffer": lambda: arrays_to_buffer(image),
    "read_particles": lambda: [block.particles for block in read_particles("set")],
    "write_particles": lambda: write_particles({{"times": [0.0, 1.0], "particles": [swapped, swapped]}}, "new"),
    "write_particles as they lie": lambda: write_particles({{"times": [0.0, 1.0], "particles": [particles, particles]}},
                                                          "new"),
}}
call = calls[sys.argv[1]]
with open("/proc/self/status") as status:
    held = int(next(line for line in status if line.startswith("VmSize")).split()[1]) * 1024
resource.setrlimit(resource.RLIMIT_AS, (held + {room}, resource.RLIM_INFINITY))
try:
    call()
except BaseException as error:
    print(type(error).__name__, error, sep=": ")
else:
    print("no error")
"""


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("out_of_memory")
    image = np.zeros((SIDE, SIDE), np.uint16)
    image[::7, ::3] = 5
    inscribe(image, str(folder / "packed.im7"))
    inscribe(image, str(folder / "plain.im7"), compress=False)
    particles = np.ones(PARTICLES, particle_t)
    write_particles({"times": [0.0], "particles": [particles]}, str(folder / "set"))
    return folder


CALLS = ["glean", "glean uncompressed", "inscribe", "inscribe uncompressed", "inscribe vectors", "arrays_to_buffer",
         "read_particles", "write_particles"]


@pytest.mark.parametrize("call", CALLS)
def test_a_call_without_memory_raises_memory_error(folder, call):
    script = textwrap.dedent(CHILD).format(side=SIDE, particles=PARTICLES, room=ROOM)
    result = run_python(script, call, cwd=folder, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("MemoryError: "), result.stdout
    assert not list(folder.glob("new*"))


def test_particles_written_from_where_they_lie_need_no_room_for_them(tmp_path):
    # 64 MiB of particle rows go into a set with the few MiB of room that the child has left.
    script = textwrap.dedent(CHILD).format(side=SIDE, particles=PARTICLES, room=ROOM)
    result = run_python(script, "write_particles as they lie", cwd=tmp_path, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "no error\n"
    field = read_particles(str(tmp_path / "new"))
    assert [len(block) for block in field] == [PARTICLES, PARTICLES]
    assert np.array_equal(field[1].particles, np.ones(PARTICLES, particle_t))
