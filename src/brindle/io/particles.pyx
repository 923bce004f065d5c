# cython: always_allow_keywords=True
# (so that functions of one argument take it by keyword too)
# Particle-field sets from Python: read_particles opens a set and gives a time-resolved,
# double-pulse or four-pulse field object whose blocks, times and tracks are read from the
# library's field on every call; write_particles stores such an object or a custom dict.
# The library reads, loads, copies and stores without the interpreter lock, which is held
# only while Python objects are read or made; a field object lets one thread at a time
# into its field.
cimport cython
from cpython.buffer cimport PyBUF_C_CONTIGUOUS, PyBUF_WRITABLE, PyBuffer_Release, PyObject_GetBuffer
from cpython.object cimport PyObject
from libc.stdint cimport UINT64_MAX, uint32_t, uint64_t
from libcpp.memory cimport unique_ptr
from libcpp.vector cimport vector

# Bound in this order when the module is imported.
from brindle.io.paths cimport sanitize_set_path, set_path_as_given, set_path_to_write
from brindle.io.scale cimport (encode_scale, decode_particle_field_scales, decode_scale, create_empty_scales,
                               encode_particle_field_scales)
from brindle.io.attribute cimport decode_new_attributes, encode_new_attributes
from brindle.io.particle_field cimport (BoundingBoxT, C_ParticleFieldSet, Extent, GivenColumn, GivenRows,
                                        GivenRuns, GivenSnapshots, GivenTracks, PARTICLE_ROW_SIZE,
                                        PARTICLE_WITH_TRACK_ROW_SIZE, ParticleField, ParticleTrackInfo, Refusal,
                                        SCALAR_WITH_TRACK_ROW_SIZE, SnapshotRows, StagedRows, TrackRows,
                                        blockAttributes, copySnapshot, fillSingleTrack, fillTracks, mutex,
                                        openLoadedParticleFieldSet, snapshotParticleCount, snapshotTimes,
                                        storeGivenParticles, storeLoadedField)
from brindle.io.numpy_api cimport (PyArrayObject, PyArray_DATA, PyArray_DESCR, PyArray_DIMS, PyArray_NDIM,
                                   PyArray_STRIDES, import_numpy, npy_intp)
from brindle.io.calls cimport LibraryCall, drainLibraryCalls
from brindle.io.qt cimport QString, from_qstring
from brindle.io.tessera cimport Attributes, AttributesContainer
from brindle.io.trellis cimport LinearScale

from math import floor, ceil
import atexit
import reprlib
import numpy as np
from brindle.types.particles import (particle_t, particle_with_track_t, scalar_with_track_t, TimeStepWithTracks,
                                     MultiPulse, PulseWithTracks, IPRTimeStep, IPRPulse, Track, Type)
from brindle.validate.validate_particles import (non_finite_error, particle_refusal, read_back_refusal, track_parts,
                                                 track_run_refusal, validate_custom_particle_field, value_count_error)
from brindle import __version__

import_numpy()

# The interpreter's exit waits for the library calls that other threads are making.
atexit.register(lambda: drainLibraryCalls())

__test__ = {}

cdef object NDARRAY = np.ndarray
# The dtype itself, which arrays made with particle_t hold.
cdef object PARTICLE_T = np.dtype(particle_t)
cdef object FLOAT32 = np.dtype(np.float32)
cdef object FLOAT64 = np.dtype(np.float64)
# Numbers that a conversion to float would take without their imaginary parts.
cdef tuple COMPLEX_TYPES = (complex, np.complexfloating)


# ---- Decoding ----

cdef char* rows_of(object array, size_t row_size) except? NULL:
    """The first byte of the rows of a one-dimensional contiguous array, to be filled in place
    while the array lives; NULL when it has none."""
    cdef Py_buffer view
    PyObject_GetBuffer(array, &view, PyBUF_C_CONTIGUOUS | PyBUF_WRITABLE)
    cdef char* rows = <char*>view.buf
    cdef bint fits = view.ndim == 1 and <size_t>view.itemsize == row_size
    cdef Py_ssize_t count = view.shape[0] if view.ndim == 1 else 0
    PyBuffer_Release(&view)
    if not fits:
        raise TypeError(f"record type {array.dtype} does not have rows of {row_size} bytes")
    return rows if count != 0 else NULL


cdef tuple decode_snapshot(const ParticleField& field, uint64_t g, uint32_t pulses, tuple names, bint with_tracks,
                           mutex& lock):
    """(particles, scalars) of snapshot g; names holds (scalar name, index in the field). The
    arrays are made once the snapshot is loaded and filled without the interpreter lock."""
    cdef unsigned int n
    with nogil:
        n = snapshotParticleCount(field, g, pulses, lock)
    particles = np.empty(n, particle_with_track_t if with_tracks else particle_t)
    cdef SnapshotRows rows
    rows.particles = rows_of(particles, PARTICLE_WITH_TRACK_ROW_SIZE if with_tracks else PARTICLE_ROW_SIZE)
    scalars = {}
    cdef unsigned int index
    for name, index in names:
        values = np.empty(n, scalar_with_track_t if with_tracks else np.float32)
        rows.addScalar(index, rows_of(values, SCALAR_WITH_TRACK_ROW_SIZE if with_tracks else sizeof(float)))
        scalars[name] = values
    with nogil:
        copySnapshot(field, g, pulses, with_tracks, n, rows, lock)
    return particles, scalars


cdef tuple decode_bounding_box(const BoundingBoxT[double]& box):
    return ((box.GetMin().x, box.GetMin().y, box.GetMin().z), (box.GetMax().x, box.GetMax().y, box.GetMax().z))


cdef dict decode_scalar_scales(const vector[QString]& names, const vector[LinearScale]& scales):
    if scales.size() < names.size():
        raise RuntimeError(f"the field has {scales.size()} scalar scales for {names.size()} scalars")
    result = {}
    cdef size_t i
    for i in range(names.size()):
        result[from_qstring(names[i])] = decode_scale(scales[i])
    return result


cdef tuple scalar_indices(const vector[QString]& names):
    """(name, index in the field) of every scalar name, a name given twice at its first place."""
    first = {}
    cdef size_t i
    for i in range(names.size()):
        first.setdefault(from_qstring(names[i]), i)
    return tuple(first.items())


# ---- Field objects ----

# Bound methods and functions carry their signatures, which help() and inspect show.
@cython.binding(True)
cdef class _ParticleFieldBase:
    cdef bint _closed
    cdef uint64_t _track_count
    cdef object _attributes
    cdef object _bounds
    cdef object _scales
    cdef object _scalar_scales
    cdef unique_ptr[C_ParticleFieldSet] _set
    cdef const ParticleField* _field
    cdef uint32_t _block_count
    cdef uint32_t _pulses
    cdef vector[ParticleTrackInfo] _track_info
    # The scalars that decoding reads, fixed at load: callers may change _scalar_scales.
    cdef tuple _scalar_names
    # Held by every call into the field: a loaded field serves one thread at a time.
    cdef mutex _lock

    def __cinit__(self, *args, **kwargs):
        self._scalar_names = ()

    # The field's scalars and shapes are activated by the caller, without the interpreter lock.
    cdef int init(self, C_ParticleFieldSet* opened, const ParticleField* field) except -1:
        self._set.reset(opened)
        self._field = field
        self._track_count = field.TrackCount()
        self._block_count = field.BlockCount()
        self._attributes = decode_new_attributes(field.GetAttributes())
        self._bounds = decode_bounding_box(field.GetMeasurementVolumeBounds())
        self._scales = decode_particle_field_scales(field[0])
        self._scalar_scales = decode_scalar_scales(field.GetScalarNames(), field.GetScalarScales())
        self._scalar_names = scalar_indices(field.GetScalarNames())
        self._track_info = field.GetTrackInfo()
        return 0

    # The track start is looked up as a Python method, so that a subclass may override it.
    cdef object _create_track(self, uint32_t first, uint32_t count):
        track = Track(self._track_start(first), np.zeros(count, particle_t), {})
        for name, _ in self._scalar_names:
            track.scalars[name] = np.zeros(count, np.float32)
        return track

    cdef void _track_rows(self, track, TrackRows& rows) except *:
        rows.add(rows_of(track.particles, PARTICLE_ROW_SIZE))
        cdef size_t s
        cdef unsigned int index
        for s, (name, index) in enumerate(self._scalar_names):
            rows.addScalar(s, index, rows_of(track.scalars[name], sizeof(float)))

    @property
    def type_id(self):
        """The kind of field, a Type of brindle.types.particles: TIME_RESOLVED, DOUBLE_PULSE or FOUR_PULSE."""
        return Type(self._pulses)

    @property
    def closed(self):
        """Whether close() ran: the blocks of a closed field can no longer be indexed."""
        return self._closed

    @property
    def track_count(self):
        """The number of tracks of the field (0 for a field without tracks)."""
        return self._track_count

    @property
    def attributes(self):
        """The field's global attributes, name -> text or (1, N) array: the same dict on every access."""
        return self._attributes

    @property
    def bounds(self):
        """The corners ((x0, y0, z0), (x1, y1, z1)) of the measurement volume, the smaller values first."""
        return self._bounds

    @property
    def scales(self):
        """The FrameScales of x, y, z and intensity."""
        return self._scales

    @property
    def scalar_scales(self):
        """Scalar name -> Scale, in the field's order of scalars: the same dict on every access."""
        return self._scalar_scales

    def __len__(self):
        return self._block_count

    def __getitem__(self, index):
        cdef LibraryCall call
        call.enter()
        if self._closed:
            raise ValueError("can't use closed set")
        if not isinstance(index, int):
            raise TypeError(f"indices must be integers, not {type(index)}")
        if index < 0:
            index += self._block_count
        if index not in range(self._block_count):
            raise IndexError("index out of range")
        return self._block_at_valid_index(index)

    def single_track(self, trackID):
        """One track of the field, read from the snapshots of its run.

        Parameters
        ----------
        trackID : int
            The track's number, from 0 to track_count - 1.

        Returns
        -------
        Track
            Its start (the time step or block of its first particle; (block, pulse) in a
            four-pulse field), its particles (particle_t, one per snapshot from there on)
            and per scalar one float32 value per particle.

        Raises
        ------
        IndexError
            No track has that number.
        """
        cdef LibraryCall call
        call.enter()
        if not 0 <= trackID < self._track_count:
            raise IndexError(f"track index {trackID} out of range")
        cdef uint64_t index = trackID
        if index >= self._track_info.size() or self._field == NULL:
            raise IndexError(f"track index {trackID} out of range")
        cdef ParticleTrackInfo info = self._track_info[index]
        track = self._create_track(info.firstSnapshotIndex, info.particleCount)
        cdef TrackRows rows
        self._track_rows(track, rows)
        with nogil:
            fillSingleTrack(self._field[0], self._pulses, index, info, rows, self._lock)
        return track

    def tracks(self):
        """Every track of the field, in the order of their numbers.

        Reads each snapshot once, so it costs what reading the blocks does, whatever the
        number of tracks.

        Returns
        -------
        list of Track
            As single_track gives them, for numbers 0 to track_count - 1.

        Raises
        ------
        RuntimeError
            The set claims more particles for its tracks than its snapshots hold.
        """
        cdef LibraryCall call
        call.enter()
        if self._field == NULL:
            return []
        cdef uint64_t claimed = 0
        cdef size_t i
        for i in range(self._track_info.size()):
            claimed += self._track_info[i].particleCount
        if claimed > self._field.ParticleCount():
            raise RuntimeError(f"the tracks of the set claim {claimed} particles, "
                               f"its snapshots hold {self._field.ParticleCount()}")
        # One zeroed array per column for all tracks, each track holding its run of rows as a
        # view: two allocations per column instead of two per track.
        particles = np.zeros(claimed, particle_t)
        cdef char* particle_rows = rows_of(particles, PARTICLE_ROW_SIZE)
        columns = [(name, np.zeros(claimed, np.float32)) for name, _ in self._scalar_names]
        cdef vector[char*] value_rows
        for _, column in columns:
            value_rows.push_back(rows_of(column, sizeof(float)))
        result = []
        track_start = self._track_start
        cdef TrackRows rows
        cdef size_t s, first = 0, last, tracks = self._track_info.size()
        cdef uint64_t offset = 0, end, length
        while first < tracks:
            # Tracks of one length in a row take their views as the rows of one reshaped view.
            length = self._track_info[first].particleCount
            last = first + 1
            while last < tracks and self._track_info[last].particleCount == length:
                last += 1
            end = offset + (last - first) * length
            shape = (last - first, length)
            particle_views = list(particles[offset:end].reshape(shape))
            column_views = [(name, list(column[offset:end].reshape(shape))) for name, column in columns]
            for i in range(last - first):
                result.append(Track(track_start(self._track_info[first + i].firstSnapshotIndex),
                                    particle_views[i], {name: views[i] for name, views in column_views}))
                rows.add(particle_rows + offset * PARTICLE_ROW_SIZE)
                for s in range(value_rows.size()):
                    rows.addScalar(s, self._scalar_names[s][1], value_rows[s] + offset * sizeof(float))
                offset += length
            first = last
        with nogil:
            fillTracks(self._field[0], self._pulses, self._block_count, self._track_info, rows, self._lock)
        return result

    cdef void _store_at(self, QString path, QString given, const Attributes& added) except *:
        if self._field == NULL:
            raise ValueError("this particle field holds no data: only fields returned by read_particles are written")
        with nogil:
            storeLoadedField(path, given, self._field[0], added, self._lock)

    def close(self):
        """Mark the field closed, after which its blocks can no longer be indexed.

        Its times, tracks and properties stay readable, and write_particles still stores
        it. A with block over the field closes it at its end.

        Returns
        -------
        None
        """
        cdef LibraryCall call
        call.enter()
        if self._closed:
            return
        if self._set.get() != NULL:
            self._set.get().Close()
        self._closed = True

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    cdef bint _has_tracks(self):
        return self._track_count != 0

    cdef tuple _snapshot_at(self, uint32_t block, uint32_t pulse):
        if self._field == NULL:
            raise IndexError("index out of range")
        return decode_snapshot(self._field[0], <uint64_t>block * self._pulses + pulse, self._pulses,
                               self._scalar_names, self._has_tracks(), self._lock)

    cdef object _times(self, shape):
        result = np.empty(shape, np.float64)
        if self._block_count == 0:
            return result
        cdef double[::1] view = result.reshape(-1)
        cdef double* times = &view[0]
        with nogil:
            snapshotTimes(self._field[0], self._pulses, times, self._lock)
        return result

    cdef object _block_attributes(self, uint32_t block):
        if self._field == NULL:
            raise IndexError("index out of range")
        return decode_new_attributes(blockAttributes(self._field[0], block)[0])


@cython.binding(True)
cdef class _MultiPulseParticleFieldBase(_ParticleFieldBase):
    def __repr__(self):
        tracks = "1 track" if self._track_count == 1 else f"{self._track_count} tracks"
        return f"<{self._pulses}-pulse particle field with {self._block_count} blocks and {tracks}>"

    def _block_at_valid_index(self, uint32_t blockIndex):
        attributes = self._block_attributes(blockIndex)
        pulses = []
        cdef uint32_t j
        for j in range(self._pulses):
            particles, scalars = self._snapshot_at(blockIndex, j)
            pulses.append((PulseWithTracks if self._has_tracks() else IPRPulse)(particles, scalars))
        return MultiPulse(tuple(pulses), attributes)

    def times(self):
        """The times of the snapshots, in seconds.

        Returns
        -------
        numpy.ndarray of float64
            Shape (blocks, pulses): the time of every pulse of every block.
        """
        cdef LibraryCall call
        call.enter()
        return self._times((self._block_count, self._pulses))


@cython.binding(True)
cdef class TimeResolvedParticleField(_ParticleFieldBase):
    """A particle field of one snapshot per block, its time steps, as read_particles returns it.

    ``len(field)`` is the number of time steps; ``field[t]`` (also negative t, and
    iteration) is time step t, read from the set when it is asked for: an IPRTimeStep,
    or a TimeStepWithTracks when the field has tracks, with particles, scalars and
    attributes. A field made by calling the class holds no data.

    Examples
    --------
    >>> from brindle.io.particles import read_particles, write_particles
    >>> write_particles({"times": [0.0, 0.5, 1.0], "particles": [[(0, 0, 0, 9)], [], [(1, 0, 0, 9)]]}, "three")
    >>> with read_particles("three") as field:
    ...     print(type(field).__name__, len(field), [len(step) for step in field])
    TimeResolvedParticleField 3 [1, 0, 1]
    """

    def __cinit__(self, *args, **kwargs):
        self._pulses = 1

    def __repr__(self):
        tracks = "1 track" if self._track_count == 1 else f"{self._track_count} tracks"
        return f"<Time-resolved particle field with {self._block_count} time steps and {tracks}>"

    def _block_at_valid_index(self, uint32_t timeStepIndex):
        attributes = self._block_attributes(timeStepIndex)
        particles, scalars = self._snapshot_at(timeStepIndex, 0)
        return (TimeStepWithTracks if self._has_tracks() else IPRTimeStep)(particles, scalars, attributes)

    def times(self):
        """The times of the time steps, in seconds, counted from the first.

        Returns
        -------
        numpy.ndarray of float64
            Shape (time steps,): one time per block.
        """
        cdef LibraryCall call
        call.enter()
        return self._times(self._block_count)

    # A track starts at a snapshot index; multi-pulse fields name its block (and pulse) instead.
    def _track_start(self, uint32_t firstSnapshotIndex):
        return firstSnapshotIndex


@cython.binding(True)
cdef class DoublePulseParticleField(_MultiPulseParticleFieldBase):
    """A particle field of two snapshots (pulses) per block, as read_particles returns it.

    ``len(field)`` is the number of blocks; ``field[b]`` (also negative b, and iteration)
    is block b, read from the set when it is asked for: a MultiPulse of two IPRPulse, or
    PulseWithTracks when the field has tracks. A track's start is the block of its first
    particle. A field made by calling the class holds no data.

    Examples
    --------
    >>> from brindle.io.particles import read_particles, write_particles
    >>> write_particles({"times": [[0.0, 0.001]], "particles": [[[(0, 0, 0, 9)], [(0.2, 0, 0, 9)]]]}, "pairs")
    >>> field = read_particles("pairs")
    >>> field.times().shape, len(field[0]), field[0][1].particles["x"]
    ((1, 2), 2, array([0.2], dtype=float32))
    """

    def __cinit__(self, *args, **kwargs):
        self._pulses = 2

    def _track_start(self, uint32_t firstSnapshotIndex):
        return firstSnapshotIndex // 2


@cython.binding(True)
cdef class FourPulseParticleField(_MultiPulseParticleFieldBase):
    """A particle field of four snapshots (pulses) per block, as read_particles returns it.

    ``len(field)`` is the number of blocks; ``field[b]`` (also negative b, and iteration)
    is block b, read from the set when it is asked for: a MultiPulse of four IPRPulse, or
    PulseWithTracks when the field has tracks. A track's start is the pair (block, pulse)
    of its first particle. A field made by calling the class holds no data.

    Examples
    --------
    >>> from brindle.io.particles import read_particles, write_particles
    >>> from brindle.types.particles import Track
    >>> times = [[0.0, 0.001, 0.002, 0.003], [1.0, 1.001, 1.002, 1.003]]
    >>> write_particles({"times": times, "tracks": [Track((0, 3), [(0, 0, 0, 9), (1, 0, 0, 9)], {})]}, "fours")
    >>> field = read_particles("fours")
    >>> field.type_id, field.single_track(0).start, len(field[1][0])
    (<Type.FOUR_PULSE: 4>, (0, 3), 1)
    """

    def __cinit__(self, *args, **kwargs):
        self._pulses = 4

    def _track_start(self, uint32_t firstSnapshotIndex):
        return (firstSnapshotIndex // 4, firstSnapshotIndex % 4)


@cython.binding(True)
def read_particles(path):
    """Open the particle-field set at path and return its field.

    The field reads its snapshots from the set it opened when they are asked for, so a
    large set is never held in memory whole. It keeps that set's files open until the field
    object is gone: a set that write_particles stores at path later changes nothing the
    field gives, and a store that runs during the call gives the old set or the new one
    whole.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The set: its folder, beside which lies its ".set" file (a final ".set" is taken
        off; a relative path is taken from the current folder).

    Returns
    -------
    TimeResolvedParticleField, DoublePulseParticleField or FourPulseParticleField
        The field, by its snapshots per block: 1, 2 or 4 (a set of another count, which
        write_particles does not write, opens as a FourPulseParticleField that refuses the
        snapshots it does not hold). It offers:

        - ``len(field)`` blocks; ``field[b]`` (also negative b, and iteration) is block b:
          for a time-resolved field an IPRTimeStep, or a TimeStepWithTracks when the field
          has tracks, with particles, scalars and attributes; for a multi-pulse field a
          MultiPulse, whose pulses hold one IPRPulse or PulseWithTracks per pulse (each
          with particles and scalars), and attributes. Particles are an array of
          particle_t (x, y, z, intensity as 32-bit floats), with tracks of
          particle_with_track_t (track_id, particle; 2**64 - 1 for a particle on no
          track); scalars maps each scalar name to one 32-bit float per particle
          (scalar_with_track_t with tracks).
        - ``times()``: the times of the snapshots in seconds, one per block for a
          time-resolved field, counted from its first time step, or an array of blocks x
          pulses.
        - ``tracks()``, ``single_track(i)`` and track_count: Track objects with start (the
          block of the first particle; for four-pulse fields (block, pulse)), particles
          (particle_t, one per snapshot from there on) and scalars (name -> values).
        - scalar_scales (scalar name -> Scale, in the field's order of scalars), scales
          (the FrameScales x, y, z and intensity), bounds (the corners of the measurement
          volume), attributes (the field's global attributes, "_brindleVersion" among them
          once written by write_particles) and type_id.
        - ``close()``, or a with block, after which the blocks can no longer be indexed.

    Raises
    ------
    TypeError
        path is no str, bytes or os.PathLike.
    ValueError
        path is not UTF-8 text.
    RuntimeError
        path names no set ("... is not a set"), no particle-field set, or a damaged one.
    MemoryError
        Memory runs out.

    Examples
    --------
    >>> from brindle.io.particles import read_particles, write_particles
    >>> write_particles({"times": [0.0, 0.5], "particles": [[(0.1, 0.2, 0.0, 90.0)], []]}, "steps")
    >>> field = read_particles("steps")
    >>> field
    <Time-resolved particle field with 2 time steps and 0 tracks>
    >>> field[0].particles["x"], field.times()
    (array([0.1], dtype=float32), array([0. , 0.5]))
    """
    cdef LibraryCall call
    call.enter()
    cdef QString set_path = sanitize_set_path(path)
    cdef unique_ptr[C_ParticleFieldSet] opened
    cdef const ParticleField* field = NULL
    with nogil:
        opened.reset(openLoadedParticleFieldSet(set_path, field))
        field.ActivateMemoryForScalarsAndShapes()
    cdef unsigned int pulses = field.SnapshotsPerBlockCount()
    cdef _ParticleFieldBase result
    if pulses == 1:
        result = TimeResolvedParticleField()
    elif pulses == 2:
        result = DoublePulseParticleField()
    else:
        result = FourPulseParticleField()
    result.init(opened.release(), field)
    return result


# ---- Writing ----

@cython.binding(True)
def write_particles(field, path):
    """Store field as the particle-field set that path names.

    The set is its folder, beside which its ".set" file is written. It is written beside
    path under a hidden name and takes its place only once it is whole: a set already
    there is replaced, and stays as it was when the store fails. Whatever would not be
    stored as given is refused before anything is written. The set's global attributes
    gain "_brindleVersion", the version of the package.

    Parameters
    ----------
    field : TimeResolvedParticleField, DoublePulseParticleField, FourPulseParticleField or dict
        A field returned by read_particles, stored as it is, or a dict that describes a
        new field with these keys (others are refused):

        "times" (needed)
            One entry per block, in seconds. A number (int, float or a numpy scalar of any
            real type) per block makes a time-resolved field; a sequence of 2 or 4
            numbers, one per pulse, in every block a double- or four-pulse field. These
            three pulse counts are stored and read back as written.
        "particles" (needed without "tracks")
            One entry per block; a time-resolved block's entry holds its particles, a
            multi-pulse block's entry one such entry per pulse. The particles of a
            snapshot are rows x, y, z, intensity: a two-dimensional array of 4 columns of
            any real dtype, an array of particle_t, or any iterable of rows of 4 numbers.
            They are stored as 32-bit floats, on no track.
        "tracks" (in place of "particles" and "scalars")
            An iterable of Track objects, or of anything with the attributes start,
            particles and scalars: start is the block of the first particle (for
            four-pulse fields a pair (block, pulse)), particles one particle per snapshot
            from there on, in the forms above, and scalars a dict of scalar name to one
            value per particle. The tracks are numbered in their order.
        "scalar_scales" (default {})
            A dict of scalar name (str) to Scale (brindle.types.scale); its order is the
            field's order of scalars.
        "scalars" (needed once a snapshot has particles and "scalar_scales" names a scalar)
            A dict of scalar name to one entry per block, which for a multi-pulse block
            holds one entry per pulse; each holds one value per particle of its snapshot,
            as a one-dimensional array of any real dtype or a sequence of numbers. Stored
            as 32-bit floats.
        "bounds" (default: the extent of the positions)
            The corners ((x0, y0, z0), (x1, y1, z1)) of the measurement volume, in either
            order. Without it the extent of the positions, rounded outward to whole
            numbers, is stored (((0, 0, 0), (1, 1, 1)) without particles), and every
            coordinate must be finite.
        "scales" (default FrameScales())
            The scales of x, y, z and intensity, a FrameScales of brindle.types.scale.
        "attributes" (default {})
            The field's global attributes, name (a non-empty str) -> a text without NUL
            or a (1, N) array of float32, int32, uint16 or float64. A name that a read of
            the set sets anew ("LoadSet", "LoadSetIndex", "LoadSetType", the "ExpPathValue_"
            values of the set's path, "_brindleVersion") is taken with the value that the
            read gives alone; names that no read gives ("SourceSet", "SourceSetIndex",
            "SourceFileExp", "_NoRixVersion", "AcqTime" unless empty, which a read turns into
            "Acq.Time") and a text "Acq.Time" are refused.
    path : str, bytes or os.PathLike
        The set to write: its folder (a final ".set" is taken off; a relative path is
        taken from the current folder).

    Returns
    -------
    None

    Raises
    ------
    ValueError
        Before anything is written, naming the key, block, pulse, track or scalar and what
        is expected: a key that is not one of the above; particles that are not rows of 4
        numbers; particles or scalars beside tracks; scalar values that do not match
        their snapshot's or track's particles in number; a scalar that "scalar_scales"
        does not name; blocks of other pulse counts than the first; pulse counts other
        than 1, 2 or 4; a multi-pulse block with another number of snapshots than pulses;
        a track start that is not a block of the field, a whole number from 0 to the
        last block (a pair (block, pulse) in a four-pulse field, the pulse from 0 to 3);
        a track whose particles run past the field's last snapshot; bounds that are not
        two corners of three numbers; a NaN or infinite coordinate without "bounds"; an
        attribute that the set would not give back, a text holding a NUL, an empty name
        and the names above among them.
        Also for a field that is neither a dict nor a field of read_particles, and for a
        path that is not UTF-8 text.
    TypeError
        A time that is neither a number nor a sequence of numbers, particle or scalar
        values that are no real numbers (complex arrays and numbers included), a scale
        that is no Scale, an attribute value of another kind or a complex array (naming
        it), an attribute name that is no str; a path that is no str, bytes or os.PathLike.
    AttributeError
        A track without the attributes start, particles and scalars (a dict, for one).
    RuntimeError
        A store that fails (the set that was there stays as it was).
    MemoryError
        Memory runs out.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.io.particles import read_particles, write_particles
    >>> from brindle.types.particles import Track
    >>> from brindle.types.scale import Scale
    >>> rows = np.array([[0.0, 0.0, 0.0, 100.0], [0.5, 0.0, 0.0, 100.0]])
    >>> write_particles({"times": [0.0, 0.001], "tracks": [Track(0, rows, {"d": [0.1, 0.2]})],
    ...                  "scalar_scales": {"d": Scale(unit="mm")}}, "tracked")
    >>> field = read_particles("tracked")
    >>> field.track_count, field.single_track(0).scalars["d"]
    (1, array([0.1, 0.2], dtype=float32))
    """
    cdef LibraryCall call
    call.enter()
    cdef QString set_path = set_path_to_write(path)
    cdef QString given = set_path_as_given(path)
    # Stored with the set before it takes the path, so that a failure leaves a set there as it was.
    cdef AttributesContainer version
    encode_new_attributes(version, {"_brindleVersion": __version__})
    if isinstance(field, _ParticleFieldBase):
        (<_ParticleFieldBase>field)._store_at(set_path, given, version)
    elif isinstance(field, dict):
        store_custom_field(field, validate_custom_particle_field(field), set_path, given, version)
    else:
        raise ValueError("expected a particle field returned by read_particles or a custom dict, got "
                         + type(field).__name__)


cdef object store_custom_field(object custom, unsigned int pulses, QString path, QString given,
                               const Attributes& added):
    scalar_scales = custom.get("scalar_scales", {})
    cdef unsigned int blocks = len(custom["times"])
    cdef unsigned int scalar_count = len(scalar_scales)
    # The field holds all but the particles, which the store takes from the caller's arrays.
    cdef unique_ptr[ParticleField] field
    field.reset(new ParticleField(blocks, pulses, scalar_count))
    cdef uint64_t snapshots = <uint64_t>field.get().BlockCount() * field.get().SnapshotsPerBlockCount()
    cdef unique_ptr[GivenRuns] runs
    if "tracks" in custom:
        runs.reset(new GivenTracks(scalar_count, snapshots))
    else:
        runs.reset(new GivenSnapshots(scalar_count, snapshots))
    # The arrays that the runs read, held until the store has written them.
    kept = []
    encode_custom_field(field.get()[0], runs.get()[0], custom, scalar_scales, kept)
    cdef AttributesContainer back
    with nogil:
        back = C_ParticleFieldSet.GlobalAttributesReadBack(path, field.get()[0].GetAttributes(), added)
    refusal = read_back_refusal(custom.get("attributes", {}), decode_new_attributes(back))
    if refusal is not None:
        raise refusal
    with nogil:
        storeGivenParticles(path, given, field.get()[0], runs.get()[0], added)


# ---- Building a field from a custom dict ----

cdef void encode_custom_field(ParticleField& field, GivenRuns& runs, object custom, object scalar_scales,
                              list kept) except *:
    encode_scalar_scales(field, scalar_scales)
    cdef unsigned int blocks = field.BlockCount()
    cdef unsigned int pulses = field.SnapshotsPerBlockCount()
    cdef bint has_bounds = "bounds" in custom
    # Without bounds the positions give them, and a non-finite one is refused.
    cdef Extent extent
    cdef Extent* widened = NULL
    if not has_bounds:
        widened = &extent
    times = custom["times"]
    names = list(scalar_scales.keys())
    if "tracks" in custom:
        encode_tracks(runs, custom["tracks"], names, blocks, pulses, widened, kept)
    else:
        encode_snapshots(runs, custom, names, blocks, pulses, widened, kept)
    widen(runs, widened, "tracks" in custom, pulses)
    cdef unsigned int b, p
    for b in range(blocks):
        for p in range(pulses):
            field.SetSnapshotTime(b, p, times[b] if pulses == 1 else times[b][p])
    scales = custom.get("scales", create_empty_scales())
    bounds = custom["bounds"] if has_bounds else extent_bounds(extent)
    attributes = custom.get("attributes", {})
    encode_metadata(field, scales, bounds, attributes)


cdef tuple extent_bounds(const Extent& extent):
    if extent.empty():
        return ((0, 0, 0), (1, 1, 1))
    return ((floor(extent.low[0]), floor(extent.low[1]), floor(extent.low[2])),
            (ceil(extent.high[0]), ceil(extent.high[1]), ceil(extent.high[2])))


cdef str snapshot_name(uint64_t block, uint64_t pulse, unsigned int pulses):
    return f"block {block}" if pulses == 1 else f"block {block} pulse {pulse}"


cdef str owner_name(object owner):
    """The name of what particles belong to: a snapshot's name, or the number of a track."""
    return owner if type(owner) is str else f"track {owner}"


cdef str track_particle_name(Py_ssize_t track, Py_ssize_t particle, uint64_t g, unsigned int pulses):
    return f"particle {particle} of track {track} (in {snapshot_name(g // pulses, g % pulses, pulses)})"


cdef int widen(GivenRuns& runs, Extent* extent, bint tracks, unsigned int pulses) except -1:
    """The positions of the runs added since the last call widen the extent; the first
    non-finite one is refused. Nothing happens without an extent."""
    if extent == NULL:
        return 0
    cdef Refusal refused
    cdef bint finite
    with nogil:
        finite = runs.widen(extent[0], refused)
    if finite:
        return 0
    cdef uint64_t g = refused.first
    if tracks:
        name = track_particle_name(refused.run, refused.particle, g + refused.particle, pulses)
    else:
        name = f"particle {refused.particle} of {snapshot_name(g // pulses, g % pulses, pulses)}"
    raise non_finite_error(name, refused.position[0], refused.position[1], refused.position[2])


cdef inline bint is_descr(object array, object dtype):
    """Whether the array's elements are of dtype, the very object (which arrays made with it share)."""
    return <PyObject*>PyArray_DESCR(<PyArrayObject*>array) == <PyObject*>dtype


cdef object as_float32(object array):
    """The array as C-contiguous 32-bit floats, each value rounded as it is when given as a
    Python number: dtypes that a 64-bit float does not hold exactly (64-bit integers, long
    doubles) pass through one first."""
    dtype = array.dtype
    if dtype.itemsize > (8 if dtype.kind == "f" else 4):
        array = array.astype(FLOAT64)
    # Positional: order "C", casting "unsafe", no subclass, no copy of what needs none.
    return array.astype(FLOAT32, "C", "unsafe", False, False)


cdef object record_rows(object records):
    """Records of 4 fields of real numbers as an (N, 4) array of 32-bit floats, field after
    field, each value rounded as as_float32 rounds it."""
    plain = records.view(NDARRAY)
    rows = np.empty((len(plain), 4), FLOAT32)
    for c, name in enumerate(plain.dtype.names):
        rows[:, c] = as_float32(plain[name])
    return rows


cdef inline bint read_in_place(object dtype):
    """Whether values of dtype are read where they lie: 32- or 64-bit floats of the machine's
    byte order."""
    return dtype == FLOAT32 or dtype == FLOAT64


cdef bint particle_rows(object particles, GivenRows& rows, list kept) except *:
    """Whether the particles are an array of rows x, y, z, intensity of real numbers: a 1-D
    array of records of 4 fields, or a 2-D array of 4 columns. The rows are then read where
    they lie when they hold floats that read_in_place takes, all of one width, else from a
    copy converted to 32-bit floats; the array read is kept. Other particles are taken row by
    row."""
    if not isinstance(particles, NDARRAY):
        return False
    cdef int c
    cdef tuple offsets = (0, 4, 8, 12)
    rows.wide = False
    if not is_descr(particles, PARTICLE_T):
        dtype = particles.dtype
        if PyArray_NDIM(<PyArrayObject*>particles) == 1 and dtype.names is not None and len(dtype.names) == 4:
            fields = [dtype.fields[name] for name in dtype.names]
            if all(field[0] == fields[0][0] and read_in_place(field[0]) for field in fields):
                offsets = tuple(field[1] for field in fields)
                rows.wide = fields[0][0] == FLOAT64
            elif all(field[0].kind in "iuf" for field in fields):
                particles = record_rows(particles)
            else:
                return False
        elif PyArray_NDIM(<PyArrayObject*>particles) == 2 and dtype.names is None and dtype.kind in "iuf" \
                and particles.shape[1] == 4:
            if not read_in_place(dtype):
                particles = as_float32(particles)
            rows.wide = particles.dtype == FLOAT64
        else:
            return False
    cdef PyArrayObject* array = <PyArrayObject*>particles
    rows.base = <const char*>PyArray_DATA(array)
    rows.count = PyArray_DIMS(array)[0]
    rows.rowStride = PyArray_STRIDES(array)[0]
    for c in range(4):
        rows.columns[c] = c * PyArray_STRIDES(array)[1] if PyArray_NDIM(array) == 2 else offsets[c]
    kept.append(particles)
    return True


cdef bint value_column(object values, GivenColumn& column, list kept) except *:
    """Whether the values are a 1-D array of real numbers, then read where they lie when
    read_in_place takes them, else from a copy converted to 32-bit floats (kept)."""
    if not isinstance(values, NDARRAY) or PyArray_NDIM(<PyArrayObject*>values) != 1:
        return False
    column.wide = False
    if not is_descr(values, FLOAT32):
        dtype = values.dtype
        if not read_in_place(dtype):
            if dtype.kind not in "iuf":
                return False
            values = as_float32(values)
        column.wide = values.dtype == FLOAT64
    column.base = <const char*>PyArray_DATA(<PyArrayObject*>values)
    column.stride = PyArray_STRIDES(<PyArrayObject*>values)[0]
    kept.append(values)
    return True


cdef bint value_columns(size_t count, list given, list names, object owner, vector[GivenColumn]& columns,
                        list kept) except *:
    """Whether the scalar columns of `count` particles given as an array are arrays of real
    numbers (None: not given), then read as value_column reads them; else their values are
    taken one by one. A column of another length, or none for particles, is refused."""
    columns.clear()
    cdef GivenColumn column
    for name, values in zip(names, given):
        if values is None:
            if count != 0:
                raise value_count_error(name, None, count, owner_name(owner))
            column.base = NULL
        elif not value_column(values, column, kept):
            return False
        elif <size_t>len(values) != count:
            raise value_count_error(name, values, count, owner_name(owner))
        columns.push_back(column)
    return True


cdef inline float real_value(object value) except? -1:
    """value as a 32-bit float; a complex number is refused rather than losing its imaginary part."""
    if type(value) is not float and isinstance(value, COMPLEX_TYPES):
        raise TypeError(f"must be real number, not {type(value).__name__}")
    return value


cdef void take_values(vector[float]& values, list columns, list names, object owner, Py_ssize_t i) except *:
    """Value i of every column; a column not given or too short gives 0, and check_value_counts
    refuses it once the particles are counted."""
    cdef size_t j
    for j, column in enumerate(columns):
        if column is None or i >= len(column):
            values[j] = 0
            continue
        value = column[i]
        try:
            values[j] = real_value(value)
        except TypeError as error:
            raise TypeError(f"scalar {names[j]!r} has {reprlib.repr(value)} for particle {i} of {owner_name(owner)}, "
                            f"not a number: {error}") from None


cdef int check_value_counts(Py_ssize_t count, list columns, list names, object owner) except -1:
    for name, column in zip(names, columns):
        if (count != 0 or column is not None) and (column is None or len(column) != count):
            raise value_count_error(name, column, count, owner_name(owner))
    return 0


cdef str particle_name(object owner, Py_ssize_t i, uint64_t first, unsigned int pulses):
    """The name of particle i of a snapshot (owner its name) or of a track (owner its number)
    whose first particle lies in snapshot first."""
    if type(owner) is str:
        return f"particle {i} of {owner}"
    return track_particle_name(owner, i, first + i, pulses)


cdef void stage_rows(GivenRuns& runs, uint64_t first, object particles, list columns, list names, object owner,
                     uint64_t limit, unsigned int blocks, unsigned int pulses) except *:
    """Particles given row by row, and their values, taken into memory of the runs' own as
    the run from snapshot first; a track (owner its number) holds at most `limit` particles."""
    cdef StagedRows* staged = &runs.stage()
    cdef vector[float] values = vector[float](len(names))
    cdef Py_ssize_t i = 0
    cdef size_t j
    cdef float x, y, z, intensity
    for i, particle in enumerate(particles, 1):
        # Particles that could not be counted beforehand are counted here.
        if <uint64_t>i > limit:
            raise track_run_refusal(owner, first, limit, blocks, pulses, True)
        try:
            px, py, pz, pi = particle
            x, y, z, intensity = real_value(px), real_value(py), real_value(pz), real_value(pi)
        except (TypeError, ValueError) as error:
            raise particle_refusal(particle, particle_name(owner, i - 1, first, pulses), error) from None
        take_values(values, columns, names, owner, i - 1)
        staged.add(x, y, z, intensity)
        for j in range(values.size()):
            staged.values[j].push_back(values[j])
    check_value_counts(i, columns, names, owner)
    runs.addStaged(first, staged[0])


cdef void encode_snapshots(GivenRuns& runs, object custom, list names, unsigned int blocks, unsigned int pulses,
                           Extent* extent, list kept) except *:
    particles = custom["particles"]
    scalars = custom.get("scalars", {})
    given_scalars = [scalars.get(name) for name in names]
    cdef GivenRows rows
    cdef vector[GivenColumn] columns
    cdef unsigned int b, p
    cdef uint64_t g
    for b in range(blocks):
        block = particles[b]
        for p in range(pulses):
            snapshot = block if pulses == 1 else block[p]
            owner = snapshot_name(b, p, pulses)
            given = [None if column is None else column[b] if pulses == 1 else column[b][p]
                     for column in given_scalars]
            g = <uint64_t>b * pulses + p
            if particle_rows(snapshot, rows, kept) and value_columns(rows.count, given, names, owner, columns, kept):
                runs.add(g, rows, columns)
                continue
            stage_rows(runs, g, snapshot, given, names, owner, UINT64_MAX, blocks, pulses)
            widen(runs, extent, False, pulses)


cdef object TRACK = Track


cdef bint add_plain_track(GivenRuns& runs, object track, list names, unsigned int blocks, unsigned int pulses,
                          vector[GivenColumn]& columns, list kept) except *:
    """Adds a Track that track_parts takes as it stands and whose arrays are read where they
    lie: its start an int block of a field of 1 or 2 pulses, its particles an array of
    particle_t or of 4 columns of 32- or 64-bit floats that ends within the field, and its
    scalars a dict that gives each of the names an array of as many 32- or 64-bit floats.
    False, adding nothing, for any other track."""
    if type(track) is not TRACK or pulses == 4:
        return False
    start, particles, scalars = track.start, track.particles, track.scalars
    if type(start) is not int or type(particles) is not NDARRAY or type(scalars) is not dict \
            or len(<dict>scalars) != len(names):
        return False
    cdef PyArrayObject* array = <PyArrayObject*>particles
    cdef int ndim = PyArray_NDIM(array)
    cdef bint wide = ndim == 2 and is_descr(particles, FLOAT64)
    if not (ndim == 1 and is_descr(particles, PARTICLE_T)
            or ndim == 2 and (wide or is_descr(particles, FLOAT32)) and PyArray_DIMS(array)[1] == 4):
        return False
    cdef npy_intp count = PyArray_DIMS(array)[0]
    if not 0 <= start < blocks or <uint64_t>start * pulses + count > <uint64_t>blocks * pulses:
        return False
    columns.clear()
    cdef GivenColumn column
    for name in names:
        values = (<dict>scalars).get(name)
        if type(values) is not NDARRAY or PyArray_NDIM(<PyArrayObject*>values) != 1 \
                or PyArray_DIMS(<PyArrayObject*>values)[0] != count:
            return False
        column.wide = is_descr(values, FLOAT64)
        if not column.wide and not is_descr(values, FLOAT32):
            return False
        column.base = <const char*>PyArray_DATA(<PyArrayObject*>values)
        column.stride = PyArray_STRIDES(<PyArrayObject*>values)[0]
        columns.push_back(column)
    cdef GivenRows rows
    rows.base = <const char*>PyArray_DATA(array)
    rows.count = count
    rows.rowStride = PyArray_STRIDES(array)[0]
    rows.wide = wide
    cdef int c
    if ndim == 2:
        for c in range(4):
            rows.columns[c] = c * PyArray_STRIDES(array)[1]
    runs.add(<uint64_t>start * pulses, rows, columns)
    kept.append(particles)
    kept.extend((<dict>scalars).values())
    return True


cdef void encode_tracks(GivenRuns& runs, object tracks, list names, unsigned int blocks, unsigned int pulses,
                        Extent* extent, list kept) except *:
    known = set(names)
    cdef uint64_t first, snapshots = <uint64_t>blocks * pulses
    cdef GivenRows rows
    cdef vector[GivenColumn] columns
    cdef Py_ssize_t t
    cdef uint32_t start_block, start_pulse
    for t, track in enumerate(tracks):
        if add_plain_track(runs, track, names, blocks, pulses, columns, kept):
            continue
        (start_block, start_pulse), particles, scalars = track_parts(track, t, pulses, blocks)
        first = <uint64_t>start_block * pulses + start_pulse
        for name in scalars:
            if name not in known:
                raise ValueError(f"scalar {name!r} of track {t} is not named in 'scalar_scales'")
        given = [scalars[name] if name in scalars else None for name in names]
        if particle_rows(particles, rows, kept) and value_columns(rows.count, given, names, t, columns, kept):
            runs.add(first, rows, columns)
            continue
        stage_rows(runs, first, particles, given, names, t, snapshots - first, blocks, pulses)
        widen(runs, extent, True, pulses)


cdef void encode_scalar_scales(ParticleField& field, object scalar_scales) except *:
    cdef LinearScale scale = LinearScale(1, 0, QString(), QString())
    cdef unsigned int i
    for i, (name, scale_object) in enumerate(scalar_scales.items()):
        if i >= field.ScalarsCount():
            raise RuntimeError("scalar_scales changed while it was read")
        field.SetScalarName(i, QString.fromStdString(name.encode()))
        scale = encode_scale(scale_object)
        field.SetScalarScale(i, scale)


cdef void encode_metadata(ParticleField& field, object scales, object bounds, object attributes) except *:
    encode_particle_field_scales(field, scales)
    cdef double x0, y0, z0, x1, y1, z1
    first, second = bounds
    x0, y0, z0 = first
    x1, y1, z1 = second
    field.SetMeasurementVolumeBounds(BoundingBoxT[double](x0, x1, y0, y1, z0, z1))
    encode_new_attributes(field.MutableAttributes(), attributes)
