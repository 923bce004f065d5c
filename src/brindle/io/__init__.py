"""Extension modules that convert between buffer files and Python objects."""
