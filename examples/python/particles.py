import numpy as np
from brindle.io.particles import read_particles, write_particles
from brindle.types.particles import Track
from brindle.types.scale import Scale

# Two particles followed over time steps: rows x, y, z, intensity, and a diameter per row.
steps = np.arange(4)
first = np.column_stack([steps * 0.5, np.zeros(4), np.zeros(4), np.full(4, 100.0)])
second = np.column_stack([np.full(3, 2.0), steps[:3] * 0.25, np.ones(3), np.full(3, 80.0)])
tracks = [Track(0, first, {"diameter": np.full(4, 0.1)}),  # from time step 0 on
          Track(1, second, {"diameter": [0.2, 0.2, 0.3]})]  # from time step 1 on
write_particles({"times": [0.0, 0.001, 0.002, 0.003], "tracks": tracks,
                 "scalar_scales": {"diameter": Scale(unit="mm")}}, "tracked")  # tracked.set and tracked/

field = read_particles("tracked")  # a TimeResolvedParticleField
print(len(field), "time steps,", field.track_count, "tracks, bounds", field.bounds)
track = field.single_track(1)
print("track 1 from time step", track.start, "in", field.scalar_scales["diameter"].unit)
for particle, diameter in zip(track.particles, track.scalars["diameter"]):
    print(particle["x"], particle["y"], particle["z"], diameter)
print("time step 2 holds", len(field[2].particles), "particles")
