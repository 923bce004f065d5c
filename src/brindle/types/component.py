"""Components of a frame: named stacks of 2-D planes with a value scale."""

from brindle.types.scale import Scale


class Component:
    """The planes of one component, one 2-D array per z, and its value scale.

    ``len(component)`` is the number of planes, ``component[z]`` is plane z, and
    iterating gives the planes in order.

    Parameters
    ----------
    planes : iterable of numpy.ndarray
        One 2-D array (rows, columns) per plane, all of one shape and of an element type
        that a plane holds (see ``brindle.types.dtype``); kept as the list ``planes``.
    scale : Scale, optional
        The scale of the component's values (default the identity, ``Scale()``).

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.component import Component
    >>> pixels = Component([np.zeros((2, 3), np.uint16), np.ones((2, 3), np.uint16)])
    >>> len(pixels), pixels[1].shape, pixels.scale.factor
    (2, (2, 3), 1.0)
    """

    def __init__(self, planes, scale=None):
        self.planes = list(planes)
        self.scale = Scale() if scale is None else scale

    def __len__(self):
        return len(self.planes)

    def __getitem__(self, z):
        return self.planes[z]

    def __iter__(self):
        return iter(self.planes)


class Components(dict):
    """The components of a frame by name (str), in the frame's order: a dict of Component.

    An image frame has "PIXEL" and usually "MASK" (1 for a valid pixel); a vector frame
    "U0", "V0", for three components "W0", one set per choice (U1, V1, ...), with "MASK"
    and "ENABLED"; typed scalars are named "TS:..." .

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.component import Component, Components
    >>> components = Components(PIXEL=Component([np.zeros((2, 3), np.uint16)]))
    >>> list(components)
    ['PIXEL']
    >>> components["PIXELS"]
    Traceback (most recent call last):
        ...
    KeyError: "no component 'PIXELS'; the components are 'PIXEL'"
    """

    # The components that glean left out of the frame, as they have no array form: name -> what
    # their elements are.
    _left_out = {}

    def __missing__(self, name):
        there = ", ".join(repr(present) for present in self) or "none"
        message = f"no component {name!r}; the components are {there}"
        if name in self._left_out:
            message += (f" (glean left {name!r} out, as its elements ({self._left_out[name]}) have no array form: the "
                        "Python layer does not carry such a frame, an RGB frame)")
        raise KeyError(message)
