"""Components of a frame: named stacks of 2-D planes with a value scale."""

from brindle.types.scale import Scale


class Component:
    """The planes of one component, one 2-D array per z, and its value scale."""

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
    """The components of a frame by name, in the frame's order."""
