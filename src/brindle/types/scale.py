"""Linear value scales: physical value = raw value * factor + offset."""

from dataclasses import dataclass, field


# Every frame read from a file carries five scales: slots keep them small.
@dataclass(slots=True)
class Scale:
    """A linear scale from raw values to physical ones: raw * factor + offset, in unit.

    Parameters
    ----------
    factor : float, optional
        What one raw step is worth (default 1.0).
    offset : float, optional
        The physical value of raw 0 (default 0.0).
    unit : str, optional
        The physical unit, such as "mm" or "counts" (default "").
    description : str, optional
        What the value is, such as "Height" (default "").

    Examples
    --------
    >>> from brindle.types.scale import Scale
    >>> volts = Scale(0.5, -1.0, "V", "Voltage")
    >>> 10 * volts.factor + volts.offset
    4.0
    >>> Scale() == Scale(1.0, 0.0, "", "")
    True
    """

    factor: float = 1.0
    offset: float = 0.0
    unit: str = ""
    description: str = ""


@dataclass(slots=True)
class FrameScales:
    """The axis scales x, y, z and the intensity scale i of one frame (or particle field).

    Parameters
    ----------
    x : Scale, optional
        The scale of the columns of a plane (default the identity, ``Scale()``).
    y : Scale, optional
        The scale of the rows.
    z : Scale, optional
        The scale of the planes.
    i : Scale, optional
        The scale of the values (intensities); a buffer file holds it once per frame.

    Examples
    --------
    >>> from brindle.types.scale import FrameScales, Scale
    >>> scales = FrameScales(x=Scale(0.1, 0.0, "mm"), y=Scale(0.1, 0.0, "mm"))
    >>> scales.x.unit, scales.i == Scale()
    ('mm', True)
    """

    x: Scale = field(default_factory=Scale)
    y: Scale = field(default_factory=Scale)
    z: Scale = field(default_factory=Scale)
    i: Scale = field(default_factory=Scale)
