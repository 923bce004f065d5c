"""Checks of the custom dicts that brindle.io.particles.write_particles stores as particle fields."""

from collections.abc import Mapping


def validate_custom_particle_field(field):
    """Raises ValueError or TypeError for a dict that cannot describe a particle field."""
    if not isinstance(field, Mapping):
        raise TypeError(f"a custom particle field must be a dict, got {type(field).__name__}")
    if "times" not in field:
        raise ValueError("a custom particle field needs 'times'")
    if len(field["times"]) == 0:
        raise ValueError("a custom particle field needs at least one time")
    if "tracks" not in field and "particles" not in field:
        raise ValueError("a custom particle field needs 'tracks' or 'particles'")
    if "particles" in field and "tracks" not in field and len(field["particles"]) != len(field["times"]):
        raise ValueError(f"'particles' has {len(field['particles'])} entries for {len(field['times'])} times")
    scalar_scales = field.get("scalar_scales", {})
    if not isinstance(scalar_scales, Mapping):
        raise TypeError("'scalar_scales' must be a dict of scalar name to scale")
    for name in scalar_scales:
        if not isinstance(name, str):
            raise TypeError(f"scalar names must be str, got {type(name).__name__}")
    return True
