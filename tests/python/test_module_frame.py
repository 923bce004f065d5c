"""The native functions that the package's outside modules publish for the buffer
modules: names in publication order, each capsule named by its exact signature text."""

import importlib

import pytest

from capsules import capsule_table
from processes import run_python

TABLES = {
    "brindle.io.plane": [
        ("owning_encode_plane", "BufferApi::I_PlaneBase *(PyObject *)"),
        ("decode_plane", "PyObject *(BufferApi::I_PlaneBase &)"),
        ("encode_plane", "void (BufferApi::I_PlaneBase &, PyObject *)"),
    ],
    "brindle.io.attribute": [
        ("decode_buffer_attributes", "PyObject *(BufferApi::I_Buffer const &)"),
        ("decode_frame_attributes", "PyObject *(BufferApi::I_Frame const &)"),
        ("decode_new_attributes", "PyObject *(DataObjects::Attributes const &)"),
        ("encode_buffer_attributes", "void (BufferApi::I_Buffer &, PyObject *)"),
        ("encode_frame_attributes", "void (BufferApi::I_Frame &, PyObject *)"),
        ("encode_new_attributes", "void (DataObjects::Attributes &, PyObject *)"),
    ],
    "brindle.io.glean": [
        ("decode_buffer", "PyObject *(BufferApi::I_Buffer const &)"),
    ],
    "brindle.io.inscribe": [
        ("encode_any_buffer", "std::unique_ptr<BufferApi::I_Buffer>  (PyObject *)"),
    ],
    "brindle.io.paths": [
        ("sanitize_set_path", "QString (PyObject *)"),
        ("set_path_to_write", "QString (PyObject *)"),
        ("set_path_as_given", "QString (PyObject *)"),
        ("file_path_text", "PyObject *(PyObject *)"),
    ],
    "brindle.io.scale": [
        ("encode_scale", "Mv::LinearScale (PyObject *)"),
        ("decode_particle_field_scales", "PyObject *(DataObjects::ParticleField const &)"),
        ("decode_scale", "PyObject *(Mv::LinearScale const &)"),
        ("create_empty_scales", "PyObject *(void)"),
        ("encode_particle_field_scales", "void (DataObjects::ParticleField &, PyObject *)"),
        ("decode_frame_scales", "PyObject *(BufferApi::I_Frame const &)"),
        ("encode_frame_scales", "void (BufferApi::I_Frame &, PyObject *)"),
        ("copy_scale", "PyObject *(PyObject *)"),
        ("shared_qtext", "PyObject *(QString const &)"),
    ],
    "brindle.io.grid": [
        ("decode_grid", "PyObject *(BufferApi::I_FrameVector const &)"),
        ("encode_grid", "void (BufferApi::I_FrameVector &, PyObject *)"),
    ],
    "brindle.io.component": [
        ("decode_components", "PyObject *(BufferApi::I_Frame const &)"),
        ("encode_components", "void (BufferApi::I_Frame &, PyObject *)"),
        ("encode_component", "void (BufferApi::I_Frame &, std::string const &, PyObject *)"),
        ("take_components", "PyObject *(BufferApi::I_Frame &, PyObject *)"),
    ],
    "brindle.io.type_mapper": [
        ("np_to_norix_type", "enum BufferApi::E_DataType (PyObject *)"),
        ("is_convertible_to_norix_type", "int (PyObject *)"),
        ("dtype_of", "PyObject *(enum BufferApi::E_DataType)"),
    ],
}


@pytest.mark.parametrize("module", sorted(TABLES))
def test_capsule_table_names_functions_by_signature_text(module):
    assert capsule_table(importlib.import_module(module)) == TABLES[module]


BINDING_FAILURES = [
    pytest.param(
        "del capi['encode_scale']",
        "ImportError: brindle.io.scale does not export expected C function encode_scale",
        id="missing function",
    ),
    pytest.param(
        "capi['decode_scale'] = capi['encode_scale']",
        "TypeError: C function brindle.io.scale.decode_scale has wrong signature "
        "(expected PyObject *(Mv::LinearScale const &), got Mv::LinearScale (PyObject *))",
        id="wrong signature",
    ),
]


@pytest.mark.parametrize("change, message", BINDING_FAILURES)
def test_import_fails_until_the_source_module_exports_the_exact_function(change, message):
    # The probe binds encode_scale and decode_scale as every importer of the scale module does.
    result = run_python(
        "import brindle.io.scale as m\n"
        "capi = m.__pyx_capi__\n"
        "original = dict(capi)\n"
        f"{change}\n"
        "try:\n"
        "    import brindle_probe\n"
        "except Exception as e:\n"
        "    print(f'{type(e).__name__}: {e}')\n"
        "capi.clear()\n"
        "capi.update(original)\n"
        "import brindle_probe\n"
        "print('imported once the table is whole')\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [message, "imported once the table is whole"]


def test_importing_a_module_imports_the_modules_it_binds_first():
    result = run_python(
        "import sys\n"
        "import brindle_probe\n"
        "print(sorted(m for m in sys.modules if m.startswith('brindle.io.')))\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "['brindle.io.attribute', 'brindle.io.component', 'brindle.io.glean', 'brindle.io.grid', 'brindle.io.inscribe', "
        "'brindle.io.paths', 'brindle.io.plane', 'brindle.io.scale', 'brindle.io.type_mapper']"
    )


def test_attribute_module_imports_scale_and_plane_and_its_python_names():
    result = run_python(
        "import sys\n"
        "import brindle.io.attribute as a\n"
        "print(sorted(m for m in sys.modules if m.startswith('brindle.io.')))\n"
        "import numpy, warnings, brindle.types.scale\n"
        "print(a.np is numpy, a.warnings is warnings, a.Scale is brindle.types.scale.Scale)\n"
        "import brindle.io.plane as p\n"
        "print(p.np is numpy, [n for n in vars(p) if not n.startswith('__')])\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "['brindle.io.attribute', 'brindle.io.plane', 'brindle.io.scale', 'brindle.io.type_mapper']",
        "True True True",
        "True ['np']",
    ]


def test_importing_again_after_removal_gives_the_same_module():
    result = run_python(
        "import sys\n"
        "import brindle.io.component as first\n"
        "del sys.modules['brindle.io.component']\n"
        "import brindle.io.component as second\n"
        "print(first is second, list(second.__pyx_capi__))\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "True ['decode_components', 'encode_components', 'encode_component', 'take_components']"
    )


def test_a_second_interpreter_cannot_import_a_module_of_the_first():
    result = run_python(
        "import sys\n"
        "import _xxsubinterpreters as interpreters\n"
        "import brindle.io.scale\n"
        "other = interpreters.create()\n"
        "try:\n"
        "    interpreters.run_string(other, f'import sys; sys.path[:0] = {sys.path!r}; import brindle.io.scale')\n"
        "except Exception as e:\n"
        "    print(e)\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "<class 'ImportError'>: Interpreter change detected - this module can only be loaded into one interpreter "
        "per process."
    )


# Modules in the order in which they are first asked for when the module is imported
# into a fresh interpreter: the sources of its native functions in binding order, each
# followed by what it binds itself.
IMPORT_ORDERS = {
    "brindle.io.glean": [
        "brindle.io.glean", "brindle.io.paths", "brindle.io.attribute", "brindle.io.scale", "brindle.io.plane",
        "brindle.io.type_mapper", "brindle.io.grid", "brindle.io.component",
    ],
    "brindle.io.inscribe": [
        "brindle.io.inscribe", "brindle.io.component", "brindle.io.scale", "brindle.io.type_mapper",
        "brindle.io.attribute", "brindle.io.plane", "brindle.io.grid", "brindle.io.glean", "brindle.io.paths",
    ],
}


@pytest.mark.parametrize("module", sorted(IMPORT_ORDERS))
def test_buffer_modules_import_their_sources_in_binding_order(module):
    result = run_python(
        "import sys\n"
        "asked = []\n"
        "class Recorder:\n"
        "    def find_spec(self, name, path=None, target=None):\n"
        "        if name.startswith('brindle.io.') and name not in asked:\n"
        "            asked.append(name)\n"
        "sys.meta_path.insert(0, Recorder())\n"
        f"import {module}\n"
        "print(asked)\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == str(IMPORT_ORDERS[module])


@pytest.mark.parametrize("importer, source, change, message", [
    pytest.param(
        "brindle.io.attribute", "brindle.io.plane",
        "del capi['encode_plane']",
        "ImportError: brindle.io.plane does not export expected C function encode_plane",
        id="missing plane function",
    ),
    pytest.param(
        "brindle.io.attribute", "brindle.io.plane",
        "capi['encode_plane'] = capi['decode_plane']",
        "TypeError: C function brindle.io.plane.encode_plane has wrong signature "
        "(expected void (BufferApi::I_PlaneBase &, PyObject *), got PyObject *(BufferApi::I_PlaneBase &))",
        id="wrong plane signature",
    ),
    pytest.param(
        "brindle.io.attribute", "brindle.io.scale",
        "del capi['decode_scale']",
        "ImportError: brindle.io.scale does not export expected C function decode_scale",
        id="missing scale function",
    ),
    pytest.param(
        "brindle.io.glean", "brindle.io.grid", "del capi['decode_grid']",
        "ImportError: brindle.io.grid does not export expected C function decode_grid",
        id="glean missing grid function",
    ),
    pytest.param(
        "brindle.io.inscribe", "brindle.io.glean",
        "import brindle.io.attribute as a; capi['decode_buffer'] = a.__pyx_capi__['decode_frame_attributes']",
        "TypeError: C function brindle.io.glean.decode_buffer has wrong signature "
        "(expected PyObject *(BufferApi::I_Buffer const &), got PyObject *(BufferApi::I_Frame const &))",
        id="inscribe wrong glean capsule",
    ),
])
def test_modules_bind_the_exact_functions_of_their_sources(importer, source, change, message):
    result = run_python(
        f"import {source} as m\n"
        "capi = m.__pyx_capi__\n"
        "original = dict(capi)\n"
        f"{change}\n"
        "try:\n"
        f"    import {importer}\n"
        "except Exception as e:\n"
        "    print(f'{type(e).__name__}: {e}')\n"
        "capi.clear()\n"
        "capi.update(original)\n"
        f"import {importer} as i\n"
        "print(list(i.__pyx_capi__))\n"
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [message, str(list(dict(TABLES[importer])))]
