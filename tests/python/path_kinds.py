"""Path objects of the kinds that the calls take beside str."""

import os


class BytesPath(os.PathLike):
    """An os.PathLike whose path is bytes."""

    def __init__(self, path):
        self.path = os.fsencode(path)

    def __fspath__(self):
        return self.path


# The kinds of path in bytes that the calls take, by the name that a test case shows.
BYTES_PATH_KINDS = {
    "bytes": os.fsencode,
    "os.PathLike of bytes": BytesPath,
}
