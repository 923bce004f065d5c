#pragma once

// numpy's C API for the extension modules that make arrays without a call through Python: each
// module that includes this calls import_numpy (numpy_api.pxd) when it is imported.

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
