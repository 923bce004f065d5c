"""A buffer: a list of frames with buffer-level attributes."""


class Buffer:
    def __init__(self, frames=None, attributes=None):
        self.frames = [] if frames is None else list(frames)
        self.attributes = {} if attributes is None else attributes

    def __len__(self):
        return len(self.frames)

    def __getitem__(self, index):
        return self.frames[index]
