"""Python objects that buffer files are read into and written from."""
