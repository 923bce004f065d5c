"""Reading and writing imaging measurement data as numpy arrays."""

__version__ = "0.1.0"
