"""Every public name of brindle.io and brindle.types says in its docstring, numpy style, what
it takes (each parameter by name), what it gives and, for the calls into the libraries, what
it raises; help() shows the signature, and the examples run as printed. help() and pydoc of a
datum (a record type, a table) show a text of its own, with an example and, for a record type,
what each field means."""

import doctest
import enum
import importlib
import inspect
import pydoc
import re

import numpy as np
import pytest

# The modules that define data come first: a datum is another module's when an earlier one holds it.
MODULES = [
    "brindle.types.buffer", "brindle.types.component", "brindle.types.dtype", "brindle.types.frame",
    "brindle.types.particles", "brindle.types.scale",
    "brindle.io.glean", "brindle.io.inscribe", "brindle.io.particles", "brindle.io.attribute", "brindle.io.component",
    "brindle.io.grid", "brindle.io.paths", "brindle.io.plane", "brindle.io.scale", "brindle.io.type_mapper",
]


def defined_here(value, module):
    return getattr(value, "__module__", None) == module.__name__


def public_names(module):
    """(name, value) of every public function, class and datum that the module defines."""
    earlier = MODULES[:MODULES.index(module.__name__)]
    for name, value in vars(module).items():
        if name.startswith("_") or inspect.ismodule(value):
            continue
        if callable(value):
            if defined_here(value, module):
                yield name, value
        elif not any(vars(importlib.import_module(other)).get(name) is value for other in earlier):
            yield name, value


def members(cls, module):
    """(name, value) of every public member of the class that a class of the module defines."""
    for name in dir(cls):
        if name.startswith("_"):
            continue
        owner = next(base for base in cls.__mro__ if name in vars(base))
        if defined_here(owner, module):
            yield name, vars(owner)[name]


def section(doc, title):
    """The text of a numpy docstring's section, or None."""
    found = re.search(rf"^\s*{title}\n\s*-{{{len(title)}}}\n(.*?)(?=^\s*\w[\w ]*\n\s*-{{3,}}\n|\Z)", doc,
                      re.DOTALL | re.MULTILINE)
    return None if found is None else found.group(1)


def parameters(function):
    names = []
    for parameter in inspect.signature(function).parameters.values():
        if parameter.name == "self":
            continue
        prefix = {parameter.VAR_POSITIONAL: "*", parameter.VAR_KEYWORD: "**"}.get(parameter.kind, "")
        names.append(prefix + parameter.name)
    return names


def check_parameters(doc, names, where):
    if not names:
        return
    listed = section(doc, "Parameters")
    assert listed is not None, f"{where}: no Parameters section"
    for name in names:
        assert re.search(rf"^\s*{re.escape(name)} :", listed, re.MULTILINE), f"{where}: parameter {name} not named"


CASES = [(module_name, name) for module_name in MODULES
         for name, _ in public_names(importlib.import_module(module_name))]


def test_every_module_is_covered():
    # A module without public names would pass unseen: the list must find the main ones.
    found = {f"{module}.{name}" for module, name in CASES}
    assert {"brindle.io.glean.glean", "brindle.io.inscribe.inscribe", "brindle.io.inscribe.arrays_to_buffer",
            "brindle.io.inscribe.get_3d_shape", "brindle.io.particles.read_particles",
            "brindle.io.particles.write_particles", "brindle.io.particles.FourPulseParticleField",
            "brindle.types.buffer.Buffer", "brindle.types.frame.vec2c", "brindle.types.particles.particle_t",
            "brindle.types.scale.FrameScales", "brindle.types.dtype.PLANE_TYPES"} <= found


@pytest.mark.parametrize("module_name, name", CASES, ids=[f"{m}.{n}" for m, n in CASES])
def test_a_public_name_documents_its_parameters_and_results(module_name, name):
    module = importlib.import_module(module_name)
    value = vars(module)[name]
    where = f"{module_name}.{name}"
    if not callable(value):
        assert re.search(rf"\b{name}\b", module.__doc__ or ""), f"{where}: not in the module's docstring"
        check_datum(value, name, where)
        return
    doc = inspect.getdoc(value)
    assert doc, f"{where}: no docstring"
    assert section(doc, "Examples") and ">>>" in section(doc, "Examples"), f"{where}: no example"
    if inspect.isclass(value):
        try:
            # An enumeration is called with one of its values.
            names = [] if issubclass(value, enum.Enum) else parameters(value)
        except ValueError:  # an extension type, which takes nothing
            names = []
        check_parameters(doc, names, where)
        for member, attribute in members(value, module):
            check_member(doc, member, attribute, f"{where}.{member}")
        return
    assert shows_signature(value, name), f"{where}: help() shows no signature"
    check_parameters(doc, parameters(value), where)
    assert section(doc, "Returns"), f"{where}: no Returns section"
    if module_name.startswith("brindle.io."):
        assert section(doc, "Raises"), f"{where}: no Raises section"


def check_datum(value, name, where):
    doc = inspect.getdoc(value)
    assert doc and doc != inspect.getdoc(type(value)), f"{where}: no docstring of its own"
    # help(value), and pydoc given the name, as a reader asks for it.
    for shown in (pydoc.render_doc(value, renderer=pydoc.plaintext), pydoc.render_doc(where, renderer=pydoc.plaintext)):
        assert re.search(rf"^\S*{name} = ", shown, re.MULTILINE) and doc.splitlines()[0] in shown, \
            f"{where}: help() shows another text:\n{shown}"
    assert section(doc, "Examples") and ">>>" in section(doc, "Examples"), f"{where}: no example"
    if isinstance(getattr(value, "names", None), tuple):
        fields = section(doc, "Fields")
        assert fields is not None, f"{where}: no Fields section"
        for field in value.names:
            assert re.search(rf"^\s*(\w+, )*{field}(, \w+)* :", fields, re.MULTILINE), f"{where}: field {field} not named"


def shows_signature(function, name):
    """Whether help() begins the function's text with its signature."""
    shown = pydoc.render_doc(function, renderer=pydoc.plaintext)
    return re.search(rf"^{name}{re.escape(str(inspect.signature(function)))}$", shown, re.MULTILINE) is not None


def check_member(class_doc, name, member, where):
    if isinstance(member, (property, type(np.ndarray.shape))) or inspect.isdatadescriptor(member):
        if member.__doc__ and not member.__doc__.startswith(("Member", "member")):
            return
        assert re.search(rf"\b{name}\b", class_doc), f"{where}: neither a docstring nor named in its class's"
    elif callable(member):
        doc = inspect.getdoc(member)
        assert doc, f"{where}: no docstring"
        assert shows_signature(member, name), f"{where}: help() shows no signature"
        check_parameters(doc, parameters(member), where)
        assert section(doc, "Returns"), f"{where}: no Returns section"
    else:
        assert re.search(rf"\b{name}\b", class_doc), f"{where}: not named in its class's docstring"


EXAMPLES = [(module, name, doc) for module, name in CASES
            for doc in [inspect.getdoc(vars(importlib.import_module(module))[name])] if doc and ">>>" in doc]


@pytest.mark.parametrize("module_name, name, doc", EXAMPLES, ids=[f"{m}.{n}" for m, n, _ in EXAMPLES])
def test_the_examples_run_as_printed(tmp_path, monkeypatch, module_name, name, doc):
    monkeypatch.chdir(tmp_path)
    test = doctest.DocTestParser().get_doctest(doc, {}, f"{module_name}.{name}", None, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    report = []
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)
