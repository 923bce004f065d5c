"""Linear value scales: physical value = raw value * factor + offset."""

from dataclasses import dataclass, field


# Every frame read from a file carries five scales: slots keep them small.
@dataclass(slots=True)
class Scale:
    factor: float = 1.0
    offset: float = 0.0
    unit: str = ""
    description: str = ""


@dataclass(slots=True)
class FrameScales:
    """The axis scales x, y, z and the intensity scale i of one frame."""

    x: Scale = field(default_factory=Scale)
    y: Scale = field(default_factory=Scale)
    z: Scale = field(default_factory=Scale)
    i: Scale = field(default_factory=Scale)
