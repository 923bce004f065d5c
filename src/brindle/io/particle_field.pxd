# Particle fields of the data-object library and the particle-field sets of the set
# library, as the particles and scale modules use them. Every call that may throw is
# guarded by raise_library_error, which takes the interpreter lock for its translation, so
# the field, set and bulk calls may run without it.
from libc.stddef cimport ptrdiff_t
from libc.stdint cimport uint32_t, uint64_t
from libcpp cimport bool
from libcpp.memory cimport shared_ptr, unique_ptr
from libcpp.vector cimport vector

from brindle.io.errors cimport raise_library_error
from brindle.io.qt cimport QString
from brindle.io.tessera cimport Attributes, AttributesContainer
from brindle.io.trellis cimport LinearScale


cdef extern from "<mutex>" namespace "std" nogil:
    cppclass mutex:
        pass


cdef extern from "Keel/Point3T.h" namespace "Math":
    cppclass Point3T[T]:
        T x
        T y
        T z


cdef extern from "Keel/BoundingBoxT.h" namespace "Math":
    cppclass BoundingBoxT[T]:
        BoundingBoxT()
        BoundingBoxT(const T& x1, const T& x2, const T& y1, const T& y2, const T& z1,
                     const T& z2) except +raise_library_error
        const Point3T[T]& GetMin() const
        const Point3T[T]& GetMax() const


cdef extern from "Keel/I_ActivityControl.h" namespace "RTE":
    cppclass I_ActivityControl:
        pass


cdef extern from "Keel/I_ActivityFeedback.h" namespace "RTE":
    cppclass I_ActivityFeedback:
        pass


cdef extern from "Keel/DummyActivityControl.h" namespace "RTE":
    cppclass DummyActivityControl(I_ActivityControl):
        DummyActivityControl() except +raise_library_error


cdef extern from "Tessera/Particle.h" namespace "DataObjects":
    cppclass Particle:
        Particle()
        Particle(float x, float y, float z, float intensity)
        float GetX() const
        float GetY() const
        float GetZ() const
        float GetIntensity() const
        uint64_t GetTrackId() const


cdef extern from "Tessera/Particle.h":
    cdef uint64_t INVALID_TRACK_ID "DataObjects::Particle::InvalidTrackId"


cdef extern from "Tessera/ParticleSnapshot.h" namespace "DataObjects":
    cppclass ParticleSnapshot:
        const Particle& GetParticle(unsigned int i) const
        const Particle* data() const
        unsigned int GetParticleCount() const
        unsigned int GetParticleScalarCount() const
        float GetScalar(unsigned int particleIndex, unsigned int scalarIndex) except +raise_library_error const


cdef extern from "Tessera/ParticleTrack.h" namespace "DataObjects":
    cppclass ParticleTrackInfo:
        uint32_t firstSnapshotIndex
        uint32_t firstParticleIndex
        uint32_t particleCount


cdef extern from "Tessera/ParticleField.h" namespace "DataObjects" nogil:
    cppclass ParticleField:
        ParticleField(unsigned int blockCount, unsigned int snapshotsPerBlock,
                      unsigned int scalarCount) except +raise_library_error
        unsigned int BlockCount() const
        unsigned int SnapshotsPerBlockCount() const
        const ParticleSnapshot& GetSnapshot(unsigned int block, unsigned int snapshot) except +raise_library_error const
        void ActivateMemoryForScalarsAndShapes() except +raise_library_error const
        unsigned int AppendParticleToSnapshot(unsigned int block, unsigned int snapshot, const Particle& particle,
                                              const vector[float]& scalars) except +raise_library_error
        unsigned int AppendParticleToTrack(uint64_t trackId, const Particle& particle,
                                           const vector[float]& scalars) except +raise_library_error
        uint64_t CreateTrack(unsigned int block, unsigned int snapshot) except +raise_library_error
        vector[ParticleTrackInfo] GetTrackInfo() except +raise_library_error const
        uint64_t TrackCount() const
        unsigned int ScalarsCount() const
        uint64_t ParticleCount() const
        const vector[QString]& GetScalarNames() const
        void SetScalarName(unsigned int i, const QString& name) except +raise_library_error
        const vector[LinearScale]& GetScalarScales() const
        void SetScalarScale(unsigned int i, const LinearScale& scale) except +raise_library_error
        const LinearScale& GetScaleX() const
        const LinearScale& GetScaleY() const
        const LinearScale& GetScaleZ() const
        const LinearScale& GetScaleI() const
        void SetScaleX(const LinearScale& scale) except +raise_library_error
        void SetScaleY(const LinearScale& scale) except +raise_library_error
        void SetScaleZ(const LinearScale& scale) except +raise_library_error
        void SetScaleI(const LinearScale& scale) except +raise_library_error
        const BoundingBoxT[double]& GetMeasurementVolumeBounds() const
        void SetMeasurementVolumeBounds(const BoundingBoxT[double]& box) except +raise_library_error
        const AttributesContainer& GetAttributes() const
        AttributesContainer& MutableAttributes "Attributes"()
        const AttributesContainer& GetBlockAttributes(unsigned int block) const
        void SetSnapshotTime(unsigned int block, unsigned int snapshot, double seconds) except +raise_library_error
        double GetSnapshotTime(unsigned int block, unsigned int snapshot) except +raise_library_error const


cdef extern from "Cohort/ParticleFieldSet.h" namespace "SetApi" nogil:
    cppclass I_StoredParticles:
        pass

    cppclass C_ParticleFieldSet:
        @staticmethod
        unique_ptr[C_ParticleFieldSet] Open(const QString& path) except +raise_library_error
        @staticmethod
        void Store(const QString& path, const ParticleField& field, uint64_t maximumFileSize,
                   const Attributes& addedGlobalAttributes) except +raise_library_error
        @staticmethod
        AttributesContainer GlobalAttributesReadBack(const QString& path, const Attributes& attributes,
                                                     const Attributes& added) except +raise_library_error
        shared_ptr[const ParticleField] LoadParticleField(const I_ActivityControl& control,
                                                          I_ActivityFeedback* feedback) except +raise_library_error
        void Close() except +raise_library_error


cdef extern from "brindle/io/particle_access.h" namespace "brindle::io" nogil:
    cdef size_t PARTICLE_ROW_SIZE "brindle::io::ParticleRowSize"
    cdef size_t PARTICLE_WITH_TRACK_ROW_SIZE "brindle::io::ParticleWithTrackRowSize"
    cdef size_t SCALAR_WITH_TRACK_ROW_SIZE "brindle::io::ScalarWithTrackRowSize"

    cppclass SnapshotRows:
        char* particles
        void addScalar(unsigned int index, char* valueRows) except +raise_library_error

    cppclass TrackRows:
        void add(char* particleRows) except +raise_library_error
        void addScalar(size_t scalar, unsigned int index, char* valueRows) except +raise_library_error

    cppclass Extent:
        double low[3]
        double high[3]
        bool empty()

    cppclass GivenRows:
        const char* base
        ptrdiff_t rowStride
        ptrdiff_t columns[4]
        size_t count
        bool wide

    cppclass GivenColumn:
        const char* base
        ptrdiff_t stride
        bool wide

    cppclass StagedRows:
        vector[vector[float]] values
        void add(float x, float y, float z, float intensity) except +raise_library_error

    cppclass Refusal:
        size_t run
        uint64_t first
        size_t particle
        float position[3]

    cppclass GivenRuns(I_StoredParticles):
        void add(uint64_t first, const GivenRows& rows, const vector[GivenColumn]& columns) except +raise_library_error
        StagedRows& stage() except +raise_library_error
        void addStaged(uint64_t first, const StagedRows& staged) except +raise_library_error
        bool widen(Extent& extent, Refusal& refused)

    cppclass GivenTracks(GivenRuns):
        GivenTracks(size_t scalarCount, uint64_t snapshotCount) except +raise_library_error

    cppclass GivenSnapshots(GivenRuns):
        GivenSnapshots(size_t scalarCount, uint64_t snapshotCount) except +raise_library_error

    C_ParticleFieldSet* openLoadedParticleFieldSet(const QString& name,
                                                   const ParticleField*& field) except +raise_library_error
    const Attributes* blockAttributes(const ParticleField& field, uint32_t block) except +raise_library_error
    void snapshotTimes(const ParticleField& field, uint32_t pulses, double* times,
                       mutex& lock) except +raise_library_error
    unsigned int snapshotParticleCount(const ParticleField& field, uint64_t g, uint32_t pulses,
                                       mutex& lock) except +raise_library_error
    void copySnapshot(const ParticleField& field, uint64_t g, uint32_t pulses, bool withTracks, unsigned int count,
                      const SnapshotRows& rows, mutex& lock) except +raise_library_error
    void fillTracks(const ParticleField& field, uint32_t pulses, uint32_t blocks,
                    const vector[ParticleTrackInfo]& infos, const TrackRows& rows,
                    mutex& lock) except +raise_library_error
    void fillSingleTrack(const ParticleField& field, uint32_t pulses, uint64_t track,
                         const ParticleTrackInfo& info, const TrackRows& rows, mutex& lock) except +raise_library_error
    void storeLoadedField(const QString& path, const QString& given, const ParticleField& field,
                          const Attributes& added, mutex& lock) except +raise_library_error
    void storeGivenParticles(const QString& path, const QString& given, const ParticleField& field,
                             I_StoredParticles& particles, const Attributes& added) except +raise_library_error
