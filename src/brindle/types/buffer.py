"""A buffer: a list of frames with buffer-level attributes."""


class Buffer:
    """A buffer file's content: its frames in order and its attributes.

    ``glean`` returns one, and ``inscribe`` writes one. ``len(buffer)`` is the number of
    frames, and ``buffer[i]`` is ``buffer.frames[i]``.

    Parameters
    ----------
    frames : iterable of ImageFrame or VectorFrame, optional
        The frames (default none), kept as the list ``frames``. A file holds frames of one
        size, kind and element type.
    attributes : dict, optional
        The buffer's attributes, name (str) -> value (default ``{}``): a text, or a 2-D
        array of float32, int32, uint16 or float64; ``glean`` also gives numbers and
        scales where the file holds them.

    Examples
    --------
    >>> import numpy as np
    >>> from brindle.types.buffer import Buffer
    >>> from brindle.types.component import Component
    >>> from brindle.types.frame import ImageFrame
    >>> frame = ImageFrame({"PIXEL": Component([np.zeros((2, 3), np.uint16)])})
    >>> buffer = Buffer([frame], {"Comment": "calibration"})
    >>> len(buffer), buffer[0] is frame
    (1, True)
    """

    def __init__(self, frames=None, attributes=None):
        self.frames = [] if frames is None else list(frames)
        self.attributes = {} if attributes is None else attributes

    def __len__(self):
        return len(self.frames)

    def __getitem__(self, index):
        return self.frames[index]
