"""Checks of the objects and arrays that are written as buffer files."""
