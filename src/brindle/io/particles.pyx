# cython: always_allow_keywords=True
# (so that functions of one argument take it by keyword too)
# Particle-field sets from Python: read_particles opens a set and gives a time-resolved,
# double-pulse or four-pulse field object whose blocks, times and tracks are read from the
# library's field on every call; write_particles stores such an object or a custom dict.
from cpython.buffer cimport PyBUF_C_CONTIGUOUS, PyBUF_WRITABLE, PyBuffer_Release, PyObject_GetBuffer
from libc.stdint cimport uint32_t, uint64_t
from libcpp.memory cimport unique_ptr
from libcpp.vector cimport vector

# Bound in this order when the module is imported.
from brindle.io.paths cimport sanitize_set_path, set_path_to_write
from brindle.io.scale cimport (encode_scale, decode_particle_field_scales, decode_scale, create_empty_scales,
                               encode_particle_field_scales)
from brindle.io.attribute cimport decode_new_attributes, encode_new_attributes
from brindle.io.particle_field cimport (BoundingBoxT, C_ParticleFieldSet, PARTICLE_ROW_SIZE,
                                        PARTICLE_WITH_TRACK_ROW_SIZE, Particle, ParticleField, ParticleSnapshot,
                                        ParticleRows, ParticleTrackInfo, SCALAR_WITH_TRACK_ROW_SIZE, appendToSnapshot,
                                        TrackAppends, TrackRows, blockAttributes,
                                        copyParticles, copyScalar, fillSingleTrack, fillTracks, loadParticleField,
                                        openParticleFieldSet, releaseSnapshot, snapshotAt, snapshotTime)
from brindle.io.qt cimport QString, from_qstring
from brindle.io.tessera cimport Attributes, AttributesContainer
from brindle.io.trellis cimport LinearScale

from math import floor, ceil
import numpy as np
from brindle.types.particles import (particle_t, particle_with_track_t, scalar_with_track_t, TimeStepWithTracks,
                                     MultiPulse, PulseWithTracks, IPRTimeStep, IPRPulse, Track, Type)
from brindle.validate.validate_particles import validate_custom_particle_field
from brindle import __version__

__test__ = {}

FLOAT32 = np.dtype(np.float32)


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


cdef tuple decode_snapshot(const ParticleSnapshot& snapshot, tuple names, bint with_tracks):
    """(particles, scalars) of the snapshot; names holds (scalar name, index in the field)."""
    cdef unsigned int n = snapshot.GetParticleCount()
    particles = np.empty(n, particle_with_track_t if with_tracks else particle_t)
    copyParticles(snapshot, with_tracks,
                  rows_of(particles, PARTICLE_WITH_TRACK_ROW_SIZE if with_tracks else PARTICLE_ROW_SIZE))
    scalars = {}
    cdef unsigned int index
    for name, index in names:
        values = np.empty(n, scalar_with_track_t if with_tracks else np.float32)
        copyScalar(snapshot, index, with_tracks,
                   rows_of(values, SCALAR_WITH_TRACK_ROW_SIZE if with_tracks else sizeof(float)))
        scalars[name] = values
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

    def __cinit__(self, *args, **kwargs):
        self._scalar_names = ()

    cdef int init(self, C_ParticleFieldSet* opened, const ParticleField* field) except -1:
        self._set.reset(opened)
        self._field = field
        field.ActivateMemoryForScalarsAndShapes()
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
        return Type(self._pulses)

    @property
    def closed(self):
        return self._closed

    @property
    def track_count(self):
        return self._track_count

    @property
    def attributes(self):
        return self._attributes

    @property
    def bounds(self):
        return self._bounds

    @property
    def scales(self):
        return self._scales

    @property
    def scalar_scales(self):
        return self._scalar_scales

    def __len__(self):
        return self._block_count

    def __getitem__(self, index):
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
        if not 0 <= trackID < self._track_count:
            raise IndexError(f"track index {trackID} out of range")
        cdef uint64_t index = trackID
        if index >= self._track_info.size() or self._field == NULL:
            raise IndexError(f"track index {trackID} out of range")
        cdef ParticleTrackInfo info = self._track_info[index]
        track = self._create_track(info.firstSnapshotIndex, info.particleCount)
        cdef TrackRows rows
        self._track_rows(track, rows)
        fillSingleTrack(self._field[0], self._pulses, index, info, rows)
        return track

    def tracks(self):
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
        fillTracks(self._field[0], self._pulses, self._block_count, self._track_info, rows)
        return result

    cdef void _store_at(self, QString path, const Attributes& added) except *:
        if self._field == NULL:
            raise ValueError("this particle field holds no data: only fields returned by read_particles are written")
        C_ParticleFieldSet.Store(path, self._field[0], 0, added)

    def close(self):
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
        cdef uint64_t g = <uint64_t>block * self._pulses + pulse
        decoded = decode_snapshot(snapshotAt(self._field[0], g, self._pulses)[0], self._scalar_names,
                                  self._has_tracks())
        releaseSnapshot(self._field[0], g, self._pulses)
        return decoded

    cdef object _block_attributes(self, uint32_t block):
        if self._field == NULL:
            raise IndexError("index out of range")
        return decode_new_attributes(blockAttributes(self._field[0], block)[0])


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
        result = np.empty(self._block_count, f"{self._pulses}f8")
        if self._block_count == 0:
            return result
        cdef double[:, ::1] view = result
        cdef uint32_t i, j
        for i in range(self._block_count):
            for j in range(self._pulses):
                view[i, j] = snapshotTime(self._field[0], i, j)
        return result


cdef class TimeResolvedParticleField(_ParticleFieldBase):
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
        result = np.empty(self._block_count, "f8")
        if self._block_count == 0:
            return result
        cdef double[::1] view = result
        cdef uint32_t i
        for i in range(self._block_count):
            view[i] = snapshotTime(self._field[0], i, 0)
        return result

    # A track starts at a snapshot index; multi-pulse fields name its block (and pulse) instead.
    def _track_start(self, uint32_t firstSnapshotIndex):
        return firstSnapshotIndex


cdef class DoublePulseParticleField(_MultiPulseParticleFieldBase):
    def __cinit__(self, *args, **kwargs):
        self._pulses = 2

    def _track_start(self, uint32_t firstSnapshotIndex):
        return firstSnapshotIndex // 2


cdef class FourPulseParticleField(_MultiPulseParticleFieldBase):
    def __cinit__(self, *args, **kwargs):
        self._pulses = 4

    def _track_start(self, uint32_t firstSnapshotIndex):
        return (firstSnapshotIndex // 4, firstSnapshotIndex % 4)


def read_particles(path):
    """Open the particle-field set at path and return its field object."""
    cdef QString set_path = sanitize_set_path(path)
    cdef unique_ptr[C_ParticleFieldSet] opened
    opened.reset(openParticleFieldSet(set_path))
    cdef const ParticleField* field = loadParticleField(opened.get()[0])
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

def write_particles(field, path):
    """Store a field returned by read_particles, or a custom dict, as the particle-field set path."""
    cdef QString set_path = set_path_to_write(path)
    # Stored with the set before it takes the path, so that a failure leaves a set there as it was.
    cdef AttributesContainer version
    encode_new_attributes(version, {"_brindleVersion": __version__})
    if isinstance(field, _ParticleFieldBase):
        (<_ParticleFieldBase>field)._store_at(set_path, version)
    elif isinstance(field, dict):
        validate_custom_particle_field(field)
        store_custom_field(field, set_path, version)
    else:
        raise ValueError("expected a particle field returned by read_particles or a custom dict, got "
                         + type(field).__name__)


cdef object store_custom_field(object custom, QString path, const Attributes& added):
    scalar_scales = custom.get("scalar_scales", {})
    times = custom["times"]
    first = times[0]
    cdef unsigned int pulses = 1 if type(first) is float or type(first) is np.float64 else len(first)
    cdef unsigned int blocks = len(times)
    cdef unsigned int scalar_count = len(scalar_scales)
    cdef unique_ptr[ParticleField] field
    field.reset(new ParticleField(blocks, pulses, scalar_count))
    encode_custom_field(field.get()[0], custom, scalar_scales)
    C_ParticleFieldSet.Store(path, field.get()[0], 0, added)


cdef class _Extent:
    """The box around the particles appended so far; NaN coordinates leave it alone."""
    cdef double low[3]
    cdef double high[3]

    def __cinit__(self):
        cdef int a
        for a in range(3):
            self.low[a] = float("inf")
            self.high[a] = float("-inf")

    cdef void add(self, double x, double y, double z):
        cdef double[3] point = [x, y, z]
        cdef int a
        for a in range(3):
            if point[a] < self.low[a]:
                self.low[a] = point[a]
            if point[a] > self.high[a]:
                self.high[a] = point[a]

    cdef tuple bounds(self):
        if self.low[0] > self.high[0]:
            return ((0, 0, 0), (1, 1, 1))
        return ((floor(self.low[0]), floor(self.low[1]), floor(self.low[2])),
                (ceil(self.high[0]), ceil(self.high[1]), ceil(self.high[2])))


cdef void encode_custom_field(ParticleField& field, object custom, object scalar_scales) except *:
    encode_scalar_scales(field, scalar_scales)
    cdef unsigned int blocks = field.BlockCount()
    cdef unsigned int pulses = field.SnapshotsPerBlockCount()
    cdef vector[float] values = vector[float](field.ScalarsCount())
    cdef _Extent extent = _Extent()
    cdef bint has_bounds = "bounds" in custom
    times = custom["times"]
    names = list(scalar_scales.keys())
    cdef unsigned int b, p, j
    cdef uint32_t start_block, start_pulse
    cdef uint64_t track_id
    cdef float x, y, z, intensity
    cdef ParticleRows given
    # Arrays of tracks are appended together, after the tracks before them and before the next
    # track given otherwise; until then the arrays are kept here.
    cdef TrackAppends appends
    kept = []
    if "tracks" in custom:
        for track in custom["tracks"]:
            start = track.start
            if pulses == 4:
                start_block, start_pulse = start
            else:
                start_block = start
                start_pulse = 0
            # Also a track without particles must start within the field.
            if <uint64_t>start_block * pulses + start_pulse >= <uint64_t>blocks * pulses:
                raise RuntimeError("Snapshot index out of range")
            track_id = field.CreateTrack(start_block, start_pulse)
            scalars = track.scalars
            particles = track.particles
            columns = bulk_columns(particles, names, scalars, ())
            if columns is not None:
                if <uint64_t>start_block * pulses + start_pulse + len(particles) > <uint64_t>blocks * pulses:
                    raise RuntimeError("Snapshot index out of range")
                bulk_rows(particles, columns, None if has_bounds else extent, given)
                appends.add(track_id, given)
                kept.append((particles, columns))
                continue
            appends.appendTo(field)
            kept.clear()
            for i, particle in enumerate(track.particles):
                x, y, z, intensity = particle
                if not has_bounds:
                    extent.add(x, y, z)
                for j, name in enumerate(names):
                    values[j] = scalars[name][i]
                field.AppendParticleToTrack(track_id, Particle(x, y, z, intensity), values)
        appends.appendTo(field)
        kept.clear()
        for b in range(blocks):
            for p in range(pulses):
                field.SetSnapshotTime(b, p, times[b] if pulses == 1 else times[b][p])
    else:
        particles = custom["particles"]
        for b in range(blocks):
            block = particles[b]
            for p in range(pulses):
                snapshot = block if pulses == 1 else block[p]
                columns = bulk_columns(snapshot, names, custom, ("scalars", b) if pulses == 1 else ("scalars", b, p))
                if columns is not None:
                    bulk_rows(snapshot, columns, None if has_bounds else extent, given)
                    appendToSnapshot(field, b, p, given)
                    field.SetSnapshotTime(b, p, times[b] if pulses == 1 else times[b][p])
                    continue
                for i, particle in enumerate(snapshot):
                    x, y, z, intensity = particle
                    if not has_bounds:
                        extent.add(x, y, z)
                    for j, name in enumerate(names):
                        values[j] = custom["scalars"][name][b][i] if pulses == 1 else custom["scalars"][name][b][p][i]
                    field.AppendParticleToSnapshot(b, p, Particle(x, y, z, intensity), values)
                field.SetSnapshotTime(b, p, times[b] if pulses == 1 else times[b][p])
    scales = custom.get("scales", create_empty_scales())
    bounds = custom["bounds"] if has_bounds else extent.bounds()
    attributes = custom.get("attributes", {})
    encode_metadata(field, scales, bounds, attributes)


cdef object bulk_columns(object particles, list names, object source, tuple at):
    """The scalar values of the particles as contiguous float32 columns, one per name, when the
    particles are an array of particle_t and every column an array of floating-point numbers;
    None when they are to be taken one by one. A column is source[name], or source[at[0]][name]
    indexed by the rest of at."""
    if (type(particles) is not np.ndarray or particles.ndim != 1 or particles.dtype != particle_t
            or not particles.flags.c_contiguous):
        return None
    columns = []
    n = len(particles)
    if n == 0:
        return columns
    for name in names:
        column = source[name] if not at else source[at[0]][name]
        for index in at[1:]:
            column = column[index]
        if type(column) is not np.ndarray or column.ndim != 1 or column.dtype.kind != "f":
            return None
        if len(column) < n:
            raise IndexError(f"{len(column)} values of the scalar {name!r} for {n} particles")
        # A column of exactly the values needed is taken as it is.
        if len(column) != n or column.dtype is not FLOAT32 or not column.flags.c_contiguous:
            column = np.ascontiguousarray(column[:n], np.float32)
        columns.append(column)
    return columns


cdef void bulk_rows(object particles, list columns, _Extent extent, ParticleRows& given) except *:
    given.rows = rows_of(particles, PARTICLE_ROW_SIZE)
    given.count = len(particles)
    given.scalars.clear()
    for column in columns:
        given.addScalar(rows_of(column, sizeof(float)))
    given.low = NULL
    given.high = NULL
    if extent is not None:
        given.low = extent.low
        given.high = extent.high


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
