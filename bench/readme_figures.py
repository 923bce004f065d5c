"""Runs every benchmark whose figure the README quotes and prints the README's figure lines.

Run through bench/readme_figures.sh, which picks the build and data folders and the Python
interpreter. The benchmarks run one after another, in the order of the README's benchmark
table, then the clean build. Each one's whole output goes to a file of the log folder; what is
printed is, first, one line per row of the table (the README's own first three cells, then the
new figure), and then the figure sentences of the README's paragraphs on reading many files and
on the build time, each beginning with the date, the cores the run used of those it had, the
load average before and after it (from /proc/loadavg) and the folder and file system it worked
in, so that the README's lines can be replaced by these as they are.
"""

import argparse
import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Unparsed(Exception):
    """The benchmark's output lacks a figure that its line quotes."""


def find(pattern, text):
    found = re.search(pattern, text, re.M)
    if not found:
        raise Unparsed(pattern)
    return found.group(1)


def number(pattern, text):
    return float(find(pattern, text))


def x(value):
    """A ratio as the README writes it: two decimals below 10, one below 100, none above."""
    if value >= 100:
        return f"{value:,.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def span(values):
    low, high = min(values), max(values)
    return x(low) if x(low) == x(high) else f"{x(low)}-{x(high)}"


# The blocks that BenchSupport's PrintBeside writes: a title with the rounds, the peer's and our
# times, and the ratios of wall-clock and processor time.
BESIDE = re.compile(r"^(.*), best of (\d+)\s+wall\s+processor\n.*\n.*\n\s+ratio\s+([\d.]+)\s+([\d.]+)", re.M)


def beside(text, title):
    """(rounds, wall ratio, processor ratio) of the block whose title starts with title."""
    for found in BESIDE.finditer(text):
        if found.group(1).startswith(title):
            return int(found.group(2)), float(found.group(3)), float(found.group(4))
    raise Unparsed(title)


def pair(pattern, text):
    found = re.search(pattern, text, re.M)
    if not found:
        raise Unparsed(pattern)
    return float(found.group(1)), float(found.group(2))


def codecs(out, _):
    # "Zlib vs zlib library  pack -89.8 %  unpack -87.5 %": the codec's time over the library's.
    over = r"\s+pack\s+([-+\d.]+) %\s+unpack\s+([-+\d.]+) %"
    pack, unpack = (1 + v / 100 for v in pair(r"^Zlib vs zlib library" + over, out))
    lz4_pack, lz4_unpack = (1 + v / 100 for v in pair(r"^LZ4 vs LZ4 library" + over, out))
    # MB/s of the library and of the codec on one thread.
    library = pair(r"^zlib library\s+([\d.]+)\s+([\d.]+)", out)
    single = pair(r"^Zlib, one thread\s+([\d.]+)\s+([\d.]+)", out)
    one_pack, one_unpack = library[0] / single[0], library[1] / single[1]
    return (f"the Zlib codec takes {x(pack)}x zlib's time to pack and {x(unpack)}x to unpack (on one thread "
            f"{x(one_pack)}x and {x(one_unpack)}x), the LZ4 codec {x(lz4_pack)}x and {x(lz4_unpack)}x of LZ4's")


def pack_table(out):
    """pack type -> (read ratio, peak against the plane) of the read tables."""
    rows = re.findall(r"^(\d+)\s+[\d.]+\s+[\d.]+\s+[\d.]+\s+([\d.]+)\s+([\d.]+)$", out, re.M)
    if not rows or "0" not in {pack for pack, _, _ in rows}:
        raise Unparsed("pack table")
    return {int(pack): (float(ratio), float(peak)) for pack, ratio, peak in rows}


def read_table(out, _):
    """The figure of bench_im7_read and of bench_buffer_lib_read, which print the same table."""
    table = pack_table(out)
    packed = {pack: ratio for pack, (ratio, _) in table.items() if pack != 0}
    fastest, slowest = min(packed, key=packed.get), max(packed, key=packed.get)
    peaks = [peak for _, peak in table.values()]
    return (f"unpacked {x(table[0][0])}x, packed {x(packed[fastest])}x (pack {fastest}) to {x(packed[slowest])}x "
            f"(pack {slowest}); peak {x(min(peaks))}x to {x(max(peaks))}x the plane")


def im7_write(out, _):
    plain = number(r"^pack 0\s+[\d.]+ ms\s+\d+ bytes\s+[\d.]+x\s+([\d.]+)x of the file's bytes", out)
    table = number(r"^pack 0 plane table\s+[\d.]+ ms\s+\d+ bytes\s+[\d.]+x\s+([\d.]+)x of the file's bytes", out)
    packed = {int(pack): float(ratio) for pack, ratio in
              re.findall(r"^pack (\d+)\s+[\d.]+ ms\s+\d+ bytes\s+([\d.]+)x", out, re.M) if pack != "0"}
    if not packed:
        raise Unparsed("packed rows")
    fastest, slowest = min(packed, key=packed.get), max(packed, key=packed.get)
    return (f"pack 0 {x(plain)}x the `fwrite` of the file bytes ({x(table)}x with the plane table); packed "
            f"{x(packed[fastest])}x (pack {fastest}) to {x(packed[slowest])}x (pack {slowest}) the `fwrite` of "
            f"the pixels")


def plane_statistics(out, _):
    whole = number(r"^statistics at 100\.0 %\s+[\d.]+\s+([\d.]+)", out)
    cut = number(r"^statistics at\s+99\.0 %\s+[\d.]+\s+([\d.]+)", out)
    return f"{x(whole)}x (100 %), {x(cut)}x (99 %)"


def convert_values(out, _):
    loop = number(r"float -> ushort.*ratio ([\d.]+)", out)
    copy = number(r"float -> float.*ratio ([\d.]+)", out)
    return f"{x(loop)}x the loop, {x(copy)}x `memcpy`"


def number_texts(out, _):
    return f"{x(number(r'^ +ratio +([0-9.]+)', out))}x"


def folder_copy(out, _):
    return f"{x(number(r'^CopyFolder +[0-9.]+ s +ratio ([0-9.]+)', out))}x"


def copy_files(out, _):
    rounds, wall, processor = beside(out, find(r"^(\d+ files of 4 MiB)", out))
    _, small_wall, small_processor = beside(out, "1000 files of 4 KiB")
    files = find(r"^(\d+) files of 4 MiB", out)
    return (f"{files} files, best of {rounds}: {x(wall)}x wall, {x(processor)}x processor (4 MiB files); "
            f"{x(small_wall)}x and {x(small_processor)}x (4 KiB files)")


def set_copy(out, _):
    rounds, by_name, _ = beside(out, "Copy by name")
    _, progress, _ = beside(out, "Copy with progress")
    _, onto, _ = beside(out, "Copy onto a set, beside safe replacements")
    files = find(r"^Copy by name, (\d+) files", out)
    return (f"{files} x 4 MiB, best of {rounds}: by name {x(by_name)}x wall, with progress {x(progress)}x; onto a "
            f"set {x(onto)}x each file written, synced and renamed over it")


def set_copy_on_disk(out, _):
    rounds, onto, _ = beside(out, "Copy onto a set, beside safe replacements")
    files = find(r"^Copy by name, (\d+) files", out)
    return (f"`C_SetFactory::Copy` of a set of {files} files of 4 MiB onto a set (`bench_set_copy`, best of {rounds}) "
            f"takes {x(onto)}x the time of each file written, synced and renamed over it")


def ims_write(out, _):
    rounds, plain, _ = beside(out, "IMS streams, uncompressed")
    _, lz4, _ = beside(out, "IMS streams, LZ4")
    _, load, _ = beside(out, "Reading one stream's frames")
    frames = find(r"^\d+ threads x (\d+) frames", out)
    return (f"{frames} frames, best of {rounds}: uncompressed {x(plain)}x wall (about {100 / plain:.0f} % of the "
            f"plain throughput), LZ4 {x(lz4)}x (compression included); `LoadFrame` {x(load)}x `pread`")


def particle_set(out, _):
    rounds, store, _ = beside(out, "Store")
    _, safe, _ = beside(out, "Over the set, beside safe replacements")
    _, on_demand, _ = beside(out, "Load every snapshot on demand")
    _, at_once, _ = beside(out, "Load every snapshot at once")
    return (f"best of {rounds}: store {x(store)}x, over the set {x(safe)}x the safe replacements; on demand "
            f"{x(on_demand)}x, all at once {x(at_once)}x")


def particle_set_on_disk(out, _):
    rounds, store, _ = beside(out, "Store")
    _, safe, _ = beside(out, "Over the set, beside safe replacements")
    return (f"`bench_particle_set` (best of {rounds}) stores over the set in {x(store)}x the time of plain `write` "
            f"of its files and {x(safe)}x that of each file written, synced and renamed over it")


def buffer_lib_write(out, _):
    def ratio(label):
        return x(number(rf"^{label}\s+[\d.]+ ms\s+\d+ bytes\s+([\d.]+)x", out))
    return (f"whole {ratio('store whole')}x, plane-wise {ratio('store plane-wise')}x; with masks "
            f"{ratio('store whole with mask')}x and {ratio('store plane-wise with mask')}x (the plane-wise mask is "
            f"zlib-packed)")


def set_listing(out, _):
    rounds, wall, _ = beside(out, "List")
    return f"{find(r'^List ([0-9]+) sets', out)} sets, best of {rounds}: {x(wall)}x"


def tecplot_import(out, _):
    rounds, wall, processor = beside(out, "Tecplot import")
    return f"best of {rounds}: {x(wall)}x wall, {x(processor)}x processor"


def image_volume_from_frame(out, _):
    move = number(r"^volumes by rvalue \(move\)\s+[\d.]+ ms\s+([\d.]+) %", out)
    views = number(r"^volumes as views\s+[\d.]+ ms\s+([\d.]+) %", out)
    peak = number(r"^peak memory of the move\s+([\d.]+) x", out)
    return f"move {move:.2f} %, views {views:.2f} % of the copy; peak {x(peak)}x the pixels"


def vector_buffer(out, _):
    view = number(r"\(view\)\s+[\d.]+ ms\s+([\d.]+)%", out)
    copy = number(r"^createVectorBufferFromBuffer\s+[\d.]+ ms\s+([\d.]+)x", out)
    return f"view {view:.2f} %, copy {x(copy)}x"


def image_buffer_round_trip(out, _):
    there = number(r"^there and back by rvalue\s+[\d.]+\s+([\d.]+)", out)
    export = number(r"^export by const reference\s+[\d.]+\s+([\d.]+)", out)
    peak = number(r"^peak memory of the round trip: ([\d.]+) x", out)
    return f"there and back {there:.4f}x, export {x(export)}x; peak {peak:.3f}x the pixels"


def image_buffer_files(out, _):
    imported = number(r"^import .*ratio ([\d.]+)", out)
    exported = number(r"^export .*ratio ([\d.]+)", out)
    return f"import {x(imported)}x, export {x(exported)}x"


def sparse_vector_field(out, _):
    scanned = int(find(r"\((\d+) scanned\)", out))
    tree = number(r"^k-d tree search:\s+([\d.]+) us", out)
    scan = number(r"^linear scan:\s+([\d.]+) us", out)
    build = number(r"^build / one scan:\s+([\d.]+)x", out)
    return (f"{scanned:,} scanned: {tree:.1f} µs against {scan / 1000:.1f} ms per search ({x(scan / tree)}x); "
            f"the tree build costs {build:.0f} scans")


def particle_field(out, _):
    memory = number(r"ratio: memory ([\d.]+)x", out)
    seconds = number(r"ratio: memory .*time ([\d.]+)x", out)
    growth = number(r"ratio: peak growth ([\d.]+)x", out)
    return (f"(a) memory {x(memory)}x (goal 1.5x), time {x(seconds)}x (goal 3x); (b) peak growth {x(growth)}x "
            f"the limit plus the loop's (goal 1.2x)")


def allocations_text(counts, none):
    total = sum(int(count) for count in counts)
    return none if total == 0 else f"{total} allocations"


def frame_decoders(out, _):
    rows = {name: (float(ratio), allocations) for name, ratio, allocations in re.findall(
        r"^(\S+)\s+[\d.]+ MiB in\s+[\d.]+ ms\s+([\d.]+) x memcpy\s+(\d+) ", out, re.M)}
    mono = [ratio for name, (ratio, _) in rows.items() if name.startswith("mono-")]
    if not mono or not {"raw-16-bit", "raw-8-bit", "rgb-24"} <= rows.keys():
        raise Unparsed("decoder rows")
    return (f"raw 16 bit {x(rows['raw-16-bit'][0])}x, raw 8 bit {x(rows['raw-8-bit'][0])}x, packed mono "
            f"{span(mono)}x, RGB 24 {x(rows['rgb-24'][0])}x; "
            + allocations_text([a for _, a in rows.values()], "no allocation"))


def frame_corrections(out, _):
    rows = {name.strip(): (float(ratio), allocations) for name, ratio, allocations in re.findall(
        r"^(\S.*?)\s+[\d.]+ ms\s+([\d.]+) x memcpy\s+(\d+) allocations", out, re.M)}
    floors = dict(re.findall(r"^  (its floor, multiplied|its floor, a new frame|a plain turning loop)\s+[\d.]+ ms"
                             r"\s+([\d.]+) x memcpy", out, re.M))
    names = ["sCMOS correction 1", "offset", "dark image", "white image", "quarter turn"]
    if not set(names) <= rows.keys() or len(floors) != 3:
        raise Unparsed("correction rows")
    white, turn = rows["white image"][0], rows["quarter turn"][0]
    white_floor = float(floors["its floor, multiplied"])
    turn_floor = float(floors["its floor, a new frame"])
    plain = float(floors["a plain turning loop"])
    turn_allocations = int(rows["quarter turn"][1])
    allocated = "its one allocation" if turn_allocations == 1 else f"{turn_allocations} allocations"
    return (f"sCMOS {x(rows['sCMOS correction 1'][0])}x, offset {x(rows['offset'][0])}x, dark "
            f"{x(rows['dark image'][0])}x, white {x(white)}x, {x(white / white_floor)}x its floor (the same loop "
            f"over the same bytes with a multiplication for the division, {x(white_floor)}x), "
            + allocations_text([rows[n][1] for n in names[:4]], "none allocating")
            + f"; quarter turn {x(turn)}x with {allocated}, {x(turn / turn_floor)}x its floor (a new frame filled by "
            f"`memcpy`, {x(turn_floor)}x); a plain pixel-by-pixel turn {x(plain)}x")


def collection_readers(out, _):
    ratios = {name: float(ratio) for name, ratio in
              re.findall(r"^(\w+)\s+4x\s.*read x([\d.]+) against 2x", out, re.M)}
    if not ratios:
        raise Unparsed("4x rows")
    # A reader linear in its items stays near 2; those well off it are named.
    outliers = {name: ratio for name, ratio in ratios.items() if not 1.6 <= ratio <= 2.6}
    steady = [ratio for name, ratio in ratios.items() if name not in outliers]
    text = f"{span(steady)} at 4x" if steady else "at 4x"
    if outliers:
        text += ", but " + ", ".join(f"`{name}` {x(ratio)}" for name, ratio in outliers.items())
    return text


def trace_read(out, _):
    rounds = find(r"best of (\d+) rounds", out)
    raw = re.search(r"^raw u16\s+[\d.]+\s+[\d.]+\s+[\d.]+\s+([\d.]+)\s+[\d.]+\s+([\d.]+)", out, re.M)
    if not raw:
        raise Unparsed("raw u16")
    pairs = number(r"^pairs f64\s+[\d.]+\s+[\d.]+\s+[\d.]+\s+([\d.]+)", out)
    return (f"best of {rounds}: raw {x(float(raw.group(1)))}x `fread`, {x(float(raw.group(2)))}x `fread` and loop; "
            f"pairs {x(pairs)}x `fread`")


def file_set_load(out, _):
    rounds, load, _ = beside(out, "Load")
    _, listing, _ = beside(out, "List a set folder")
    _, opening, _ = beside(out, "Open a set of 10 files")
    files = find(r"^Load \d+ buffers of a set of (\d+) files", out)
    return (f"{files} files, best of {rounds}: {x(load)}x; listing {x(listing)}x; `Open` of a set of 10 files "
            f"{x(opening)}x the `fread` of one image, in {calls('open', out)} system calls ({calls('fread', out)})")


def stream_set_read(out, _):
    rounds = find(r"best of (\d+) rounds", out)
    return f"best of {rounds}: {x(number(r'^LoadBuffer +[0-9.]+ +([0-9.]+)', out))}x"


def multi_set_copy(out, arguments):
    rounds, wall, _ = beside(out, "copying")
    return f"{arguments[2]} files, best of {rounds}: {x(wall)}x"


def multi_set_load(out, _):
    rounds, wall, _ = beside(out, "LoadBuffer")
    return f"best of {rounds}: {x(wall)}x"


def scatter_set(out, _):
    plots = int(find(r"^(\d+) plots of", out))
    size = number(r"files of ([\d.]+) MB", out)
    rounds, append, append_processor = beside(out, "Append")
    _, load, _ = beside(out, "Load every plot")
    return (f"{plots:,} plots ({size / 1000:.1f} GB), best of {rounds}: append {x(append)}x wall "
            f"({x(append_processor)}x processor), load {x(load)}x")


def recording_write(out, _):
    images = find(r"^(\d+) images of", out)
    rounds, frames, frames_processor = beside(out, "Recorded camera frames")
    _, buffers, buffers_processor = beside(out, "Image buffers")
    peaks = [float(v) for v in re.findall(r"^\s+Store\(\w+\)\s+([\d.]+) MiB", out, re.M)]
    if not peaks:
        raise Unparsed("peak lines")
    return (f"{images} images, best of {rounds}: recorded frames {x(frames)}x the peer's wall time "
            f"({x(frames_processor)}x its processor time), image buffers {x(buffers)}x ({x(buffers_processor)}x); "
            f"{max(peaks):.1f} MiB beyond the caller's image")


def stream_set_writer(out, _):
    images = find(r"^(\d+) images of", out)
    rounds, wall, processor = beside(out, "Queued recording")
    longest = number(r"^Longest store call: ([\d.]+) us", out)
    return (f"{images} images, best of {rounds}: {x(wall)}x wall, {x(processor)}x processor; longest `store` "
            f"{longest:.1f} µs")


def set_library_scaling(out, _):
    def at_4n(label):
        return x(number(rf"^{re.escape(label)}.*\(\s*([\d.]+)x\)\s*$", out))
    return (f"(ratio at 4N): trash put {at_4n('trash put, factory cache off')}x (cache off), "
            f"{at_4n('trash put, factory cache on')}x (cache on); listing {at_4n('set listing of a multi-set')}x; "
            f"copy {at_4n('copy keeping the target')}x; snippets {at_4n('snippets of all exposures')}x; "
            f"look-up {at_4n('3-D stamps, one look-up')}x; name shortening {at_4n('name shortening of a folder')}x")


def cost_lines(out, case):
    """Times at 1x, 2x, 4x of a cost table and the ratios 2x/1x and 4x/2x."""
    rows = re.findall(rf"^{case}\s+[124]x\s+\d+ items.*?([\d.]+) s(?:\s+peak[^x]*)?(?:\s+x([\d.]+) against)?",
                      out, re.M)
    if len(rows) != 3:
        raise Unparsed(case)
    return [float(t) for t, _ in rows], [float(r) for _, r in rows[1:]]


def scaling_costs(out, _):
    parts = []
    for case, label in (("shaped_snapshot", "shaped snapshot"), ("nearest_mapping", "nearest")):
        times, ratios = cost_lines(out, case)
        parts.append(f"{label} {'/'.join(f'{t:.4f}' for t in times)} s (x{ratios[0]:.2f}, x{ratios[1]:.2f})")
    return "; ".join(parts)


def stream_set_open(out, _):
    times, ratios, counts = [], [], {}
    for case in ("transformers_one_frame", "transformers_own_frames", "transformers_nested", "descriptors"):
        found = re.search(rf"^{case}\s+4x\s+(\d+) items.*?([\d.]+) s\s+peak.*x([\d.]+) against", out, re.M)
        if not found:
            raise Unparsed(case)
        counts[case] = found.group(1)
        if case != "descriptors":
            times.append(float(found.group(2)))
            ratios.append(float(found.group(3)))
        else:
            descriptor = (float(found.group(2)), float(found.group(3)))
    peak = max(float(v) for v in re.findall(r"peak \+\s+([\d.]+) MB", out))
    return (f"(4N = {counts['transformers_one_frame']} transformers, {counts['descriptors']} descriptors): "
            f"{min(times):.3f}-{max(times):.3f} s at x{min(ratios):.2f}-{max(ratios):.2f}; descriptors "
            f"{descriptor[0]:.4f} s at x{descriptor[1]:.2f}; peak at most +{peak:.1f} MB")


def camera_frames(out, _):
    frames = find(r"^(\d+) frames of", out)
    rounds = find(r"best of (\d+) rounds", out)
    rows = {f"{kind} {bits}": (float(ratio), loop) for kind, bits, ratio, loop in re.findall(
        r"^(Cine|MRAW) (\d+)\s+[\d.]+\s+[\d.]+\s+([\d.]+)(?:\s+[\d.]+\s+([\d.]+))?", out, re.M)}
    if len(rows) != 6 or not rows["Cine 16"][1]:
        raise Unparsed("camera rows")
    return (f"{frames} frames a file, best of {rounds}: Cine 16-bit {x(rows['Cine 16'][0])}x, 12-bit "
            f"{x(rows['Cine 12'][0])}x, 8-bit {x(rows['Cine 8'][0])}x; MRAW 16-bit {x(rows['MRAW 16'][0])}x, 12-bit "
            f"{x(rows['MRAW 12'][0])}x, 8-bit {x(rows['MRAW 8'][0])}x `fread`; Cine 16-bit "
            f"{x(float(rows['Cine 16'][1]))}x `fread` and loop")


def section(text, title):
    """The paragraph of the output that starts with title."""
    for paragraph in text.split("\n\n"):
        if paragraph.lstrip("\n").startswith(title):
            return paragraph
    raise Unparsed(title)


def group(text, title):
    """The lines of python_read.py's group of that title: the title line and the indented lines
    below it."""
    found = re.search(rf"^{re.escape(title)}\n((?:  .*\n?)*)", text, re.M)
    if not found:
        raise Unparsed(title)
    return found.group(1)


def python_read(out, arguments):
    rounds = arguments[arguments.index("--rounds") + 1]
    read = number(r"glean / numpy\.fromfile:\s+([\d.]+)x", section(out, "read, uncompressed"))
    new = number(r"inscribe / numpy\.tofile:\s+([\d.]+)x", section(out, "write, uncompressed, each call to a new"))
    peak = number(r"^\s+glean, uncompressed\s+[\d.]+ MiB\s+([\d.]+)x", out)
    safe = number(r"inscribe / tofile \+ fsync \+ os\.replace:\s+([\d.]+)x", group(out, "write, uncompressed"))
    text = (f"best of {rounds}: read {x(read)}x `numpy.fromfile`, write to a new file {x(new)}x `numpy.tofile`, over "
            f"a file {x(safe)}x `numpy.tofile`, `os.fsync` and `os.replace`")
    if "tifffile.imread zlib:" in out:
        zlib_read = number(r"glean / tifffile\.imread zlib:\s+([\d.]+)x", out)
        zlib_write = number(r"inscribe / tifffile\.imwrite zlib:\s+([\d.]+)x", out)
        text += f"; zlib read {x(zlib_read)}x, write {x(zlib_write)}x of tifffile"
    return text + f"; peak of `glean` {x(peak)}x its arrays; " + fixed_costs(out)


def paired(out, title, subject, peer):
    """The paired median ratio of a group of the fixed costs of python_read.py."""
    return number(rf"^{re.escape(title)}.*\n(?:  .*\n)*?  {re.escape(subject)} / {re.escape(peer)}:\s+([\d.]+)x "
                  r"\(paired median\)", out)


def read_calls(out, name):
    """The system calls and thread starts of one call that python_read.py counted, or None without them."""
    found = re.search(rf"^  {re.escape(name)}\s+(\d+) \(.*?; (\d+) thread starts$", out, re.M)
    return (int(found.group(1)), int(found.group(2))) if found else None


def fixed_costs(out):
    """The figures of what a call costs besides its bytes, with the system calls when counted."""
    def against(ours, theirs):
        counted, peer = read_calls(out, ours), read_calls(out, theirs)
        return f" ({counted[0]} system calls against {peer[0]})" if counted and peer else ""

    frames = find(r"^glean of (\d+) frames of", out)
    small = find(r"^glean of one (\d+x\d+) frame", out)
    text = (f"{frames} frames of {small} in one file: `glean` "
            f"{x(paired(out, f'glean of {frames} frames', 'glean', 'numpy.load'))}x `numpy.load` of them as one array"
            f"{against(f'glean, {frames} frames', f'numpy.load, {frames} frames')}, `inscribe` "
            f"{x(paired(out, f'inscribe of {frames} frames of {small} over a file', 'inscribe', 'numpy.save'))}x "
            f"`numpy.save` over a file{against(f'inscribe, {frames} frames', f'numpy.save, {frames} frames')} and "
            f"{x(paired(out, f'inscribe of {frames} frames of {small} to a new path', 'inscribe', 'numpy.save'))}x "
            f"to a new path; one {small} frame {x(paired(out, f'glean of one {small} frame', 'glean', 'numpy.fromfile'))}x "
            f"`numpy.fromfile`{against(f'glean, {small}', f'numpy.fromfile, {small}')}, one 512x512 frame "
            f"{x(paired(out, 'glean of one 512x512 frame', 'glean', 'numpy.fromfile'))}x (paired medians)")
    zlib_read, zlib_write = read_calls(out, "glean, 2048x2048 Zlib"), read_calls(out, "inscribe, 2048x2048 Zlib")
    if zlib_read and zlib_write:
        text += (f"; Zlib at 2048x2048 after a first call: {zlib_read[1]} thread starts in `glean` "
                 f"({zlib_read[0]} system calls), {zlib_write[1]} in `inscribe` ({zlib_write[0]})")
    return text


def python_read_on_disk(out, arguments):
    rounds = arguments[arguments.index("--rounds") + 1]
    writes = group(out, "write, uncompressed")
    plain = number(r"inscribe / numpy\.tofile:\s+[\d.]+x \(medians\s+([\d.]+)x\)", writes)
    safe = number(r"inscribe / tofile \+ fsync \+ os\.replace:\s+[\d.]+x \(medians\s+([\d.]+)x\)", writes)
    new = number(r"inscribe / numpy\.tofile:\s+[\d.]+x \(medians\s+([\d.]+)x\)",
                 group(out, "write, uncompressed, each call to a new file"))
    return (f"`inscribe` of a 2048 x 2048 uint16 image (medians of {rounds}) over a file takes {x(plain)}x the time "
            f"of `numpy.tofile` and {x(safe)}x that of `numpy.tofile`, `os.fsync` and `os.replace`, onto a new path "
            f"{x(new)}x `numpy.tofile`")


def speed_ups(out, title):
    """For the subject and the peer of a scaling paragraph: the wall times, processor times per
    call and cores busy at every thread count."""
    rows = {}
    for name, cells in re.findall(r"^  (\S+)\s+(1:.*)$", section(out, title), re.M):
        rows[name] = {int(threads): (float(wall), float(cpu), float(cores)) for threads, wall, cpu, cores in
                      re.findall(r"(\d+):\s+([\d.]+) ms \(\s*([\d.]+) ms cpu/call,\s+([\d.]+) cores\)", cells)}
    if len(rows) != 2:
        raise Unparsed(title)
    return rows


def up(row, threads):
    return row[1][0] / row[threads][0]


def relative(out, title, threads=4):
    subject, peer = speed_ups(out, title).values()
    return up(subject, threads) / up(peer, threads)


def dask_rows(out):
    rows = {}
    for name, ours, theirs, ratio in re.findall(
            r"^  (threaded scheduler, \d+ threads?|LocalCluster.*?)\s+glean tasks\s+([\d.]+) ms\s+numpy\.fromfile "
            r"tasks\s+([\d.]+) ms\s+ratio ([\d.]+)", out, re.M):
        rows[name] = (float(ours), float(theirs), float(ratio))
    return rows


def threaded(rows):
    many = [name for name in rows if name.startswith("threaded") and not name.endswith("1 thread")]
    if not many:
        raise Unparsed("threaded scheduler row")
    return many[0], rows[many[0]]


def cluster(rows):
    named = [name for name in rows if name.startswith("LocalCluster")]
    return rows[named[0]] if named else None


def python_threads(out, arguments):
    rounds = arguments[arguments.index("--rounds") + 1]
    text = (f"best of {rounds}: speed-up 1 -> 4 threads over numpy's: read "
            f"{relative(out, 'read 32 files, uncompressed'):.2f}, write "
            f"{relative(out, 'write 32 new files, uncompressed'):.2f}, Zlib read "
            f"{relative(out, 'read 32 files, Zlib'):.2f}, Zlib write {relative(out, 'write 32 new files, Zlib'):.2f}; "
            f"`read_particles` {relative(out, 'read 8 particle'):.2f} ({relative(out, 'read 8 particle', 8):.2f} at "
            f"8 threads), `write_particles` {relative(out, 'write 8 new particle'):.2f}")
    rows = dask_rows(out)
    _, (_, _, ratio) = threaded(rows)
    text += f"; dask stack {x(ratio)}x (threads)"
    on_cluster = cluster(rows)
    return text + (f", {x(on_cluster[2])}x (cluster)" if on_cluster else "")


def threads_paragraph(out):
    """The figure sentences of the README's paragraph on reading many files."""
    read = speed_ups(out, "read 32 files, uncompressed")
    write = speed_ups(out, "write 32 new files, uncompressed")
    zlib_read = speed_ups(out, "read 32 files, Zlib")
    zlib_write = speed_ups(out, "write 32 new files, Zlib")
    particles_read = speed_ups(out, "read 8 particle")
    particles_write = speed_ups(out, "write 8 new particle")
    glean, fromfile = read["glean"], read["numpy.fromfile"]
    inscribe, tofile = write["inscribe"], write["numpy.tofile"]
    zlib_glean, zlib_inscribe = zlib_read["glean"], zlib_write["inscribe"]
    per_call = round((zlib_inscribe[8][1] / zlib_inscribe[1][1] - 1) * 100)
    change = "stayed the same" if per_call == 0 else f"changed by {per_call:+d} %"
    return (f"uncompressed, `glean` ran {up(glean, 4):.1f}x as fast and `numpy.fromfile` of the same files "
            f"{up(fromfile, 4):.1f}x, `inscribe` {up(inscribe, 4):.1f}x and `numpy.tofile` of the same bytes "
            f"{up(tofile, 4):.1f}x. The Zlib pack type already unpacks and packs each file on up to 8 threads, the "
            f"workers that the library keeps and the calling one (one call kept {zlib_glean[1][2]:.1f} cores busy "
            f"reading, {zlib_inscribe[1][2]:.1f} writing), so a "
            f"pool adds only the cores left over: reads {up(zlib_glean, 4):.1f}x (`numpy.fromfile` "
            f"{up(zlib_read['numpy.fromfile'], 4):.1f}x), writes {up(zlib_inscribe, 4):.1f}x at 4 threads and "
            f"{up(zlib_inscribe, 8):.1f}x at 8, where the processor time per call {change} "
            f"and the writes kept {zlib_inscribe[8][2]:.1f} cores busy. `read_particles` and `write_particles` of 8 "
            f"distinct sets of 1 million particles and 10,000 tracks ran {up(particles_read['read_particles'], 4):.1f}x "
            f"and {up(particles_write['write_particles'], 4):.1f}x as fast on 4 threads (`numpy.load` and "
            f"`numpy.save` of the same arrays {up(particles_read['numpy.load'], 4):.1f}x and "
            f"{up(particles_write['numpy.save'], 4):.1f}x)")


def few_cores_sentence(out):
    """The figures of python_threads.py on 4 cores: speed-ups from 1 to 4 threads and the
    processor time per call at both."""
    def row(title, ours, peer, what=""):
        rows = speed_ups(out, title)
        subject, theirs = rows[ours], rows[peer]
        return (f"`{ours}` {up(subject, 4):.1f}x ({subject[1][1]:.1f} then {subject[4][1]:.1f} ms{what}) where "
                f"`{peer}` gained {up(theirs, 4):.1f}x ({theirs[1][1]:.1f} then {theirs[4][1]:.1f} ms)")

    first = row('read 32 files, uncompressed', 'glean', 'numpy.fromfile', " of processor time per call")
    return (f"uncompressed, {first}, "
            f"{row('write 32 new files, uncompressed', 'inscribe', 'numpy.tofile')}; with the Zlib pack type, "
            f"{row('read 32 files, Zlib', 'glean', 'numpy.fromfile')}, "
            f"{row('write 32 new files, Zlib', 'inscribe', 'numpy.tofile')}")


def dask_sentence(out):
    rows = dask_rows(out)
    name, (ours, theirs, _) = threaded(rows)
    threads = find(r"(\d+) threads", name)
    text = (f"took {ours:.0f} ms on the threaded scheduler ({threads} threads) against {theirs:.0f} ms for the same stack of `numpy.fromfile` tasks")
    on_cluster = cluster(rows)
    if on_cluster:
        text += (f", and {on_cluster[0]:.0f} ms against {on_cluster[1]:.0f} ms on a cluster of 2 worker processes "
                 f"of 4 threads each on the loopback interface")
    return text


def python_particles(out, arguments):
    rounds = arguments[arguments.index("--rounds") + 1]

    def ms(label):
        return number(rf"^\s*{re.escape(label)}:\s+([\d.]+) ms", out)

    read, load = ms("read_particles"), ms("numpy.load")
    text = f"best of {rounds}: read {x(read / load)}x `numpy.load`"
    if re.search(r"^\s*h5py read:", out, re.M):
        text += f" ({x(read / ms('h5py read'))}x h5py)"
    floor = ms("read floor")
    read_peak = number(r"^peak read / numpy: ([\d.]+)", out)
    read_peak_floor = number(r"^peak read / floor: ([\d.]+)", out)
    write_peak = number(r"^peak write / bytes of the arrays: ([\d.]+)", out)
    write, save, write_floor = ms("write_particles"), ms("numpy.save"), ms("write floor")
    text += (f" and {x(read / floor)}x its floor, which alone takes {x(floor / load)}x `numpy.load`; write "
             f"{x(write / save)}x `numpy.save`")
    if re.search(r"^\s*h5py write:", out, re.M):
        text += f" ({x(write / ms('h5py write'))}x h5py)"
    text += (f" and {x(write / write_floor)}x its floor (the same `Track` objects made and the bytes of the set's "
             f"files written), which alone takes {x(write_floor / save)}x `numpy.save`, over a set "
             f"{x(ms('store over') / ms('numpy replace'))}x `numpy.save`, `os.fsync` and `os.replace`, re-store "
             f"{x(ms('re-store') / ms('write_particles'))}x our write; peak of a read {x(read_peak)}x the numpy "
             f"road and {x(read_peak_floor)}x that of its floor, peak of a write {x(write_peak)}x the bytes of the "
             f"arrays")
    small = int(find(r"^small field: (\d+) particles", out))
    small_rounds = find(r"^small field: .*paired medians of (\d+)", out)
    small_read = number(r"^small read / numpy.load: ([\d.]+)", out)
    small_write = number(r"^small write over a set / numpy.save and os.replace: ([\d.]+)", out)
    small_synced = number(r"^small write over a set / numpy.save, os.fsync and os.replace: ([\d.]+)", out)
    text += (f"; {small:,} particles in one time step (paired medians of {small_rounds}): `read_particles` and its "
             f"block {x(small_read)}x `numpy.load` of the two arrays in {calls('read', out)} system calls "
             f"({calls('np-load', out)}), `write_particles` over the set {x(small_write)}x `numpy.save` and "
             f"`os.replace` ({x(small_synced)}x with `os.fsync`) in {calls('write', out)} system calls "
             f"({calls('np-replace', out)}, {calls('np-replace-fsync', out)} with `os.fsync`)")
    return text


def python_particles_on_disk(out, arguments):
    rounds = arguments[arguments.index("--rounds") + 1]

    def ms(label):
        return number(rf"^\s*{re.escape(label)}:\s+([\d.]+) ms", out)

    return (f"`write_particles` of 1 million particles (best of {rounds}) onto a new path takes "
            f"{x(ms('write_particles') / ms('numpy.save'))}x the time of `numpy.save` of the same arrays, over a set "
            f"{x(ms('store over') / ms('numpy replace'))}x that of `numpy.save`, `os.fsync` and `os.replace` of each")


def python_many_frames(out, arguments):
    frames = int(arguments[arguments.index("--frames") + 1])
    rounds = arguments[arguments.index("--rounds") + 1]
    ours = pair(r"^\s+glean\s+processor\s+([\d.]+) s\s+peak added\s+([\d.]+) MB", out)
    theirs = pair(r"^\s+ImportBuffer\s+processor\s+([\d.]+) s\s+peak added\s+([\d.]+) MB", out)
    return (f"{frames:,} frames, best of {rounds}: `glean` {ours[0]:.2f} s and {ours[1]:.0f} MB, "
            f"{x(ours[0] / theirs[0])}x and {x(ours[1] / theirs[1])}x the C++ import's {theirs[0]:.2f} s and "
            f"{theirs[1]:.0f} MB")


def build_time_sentence(out, _):
    found = re.search(r"clean build on (\d+) cores: (\d+) s wall, (\d+) s CPU", out)
    if not found:
        raise Unparsed("clean build line")
    cores, wall, cpu = (int(v) for v in found.groups())
    return f"on {cores} cores: {wall:,} s wall and {cpu:,} s of processor time"


class Benchmark:
    """One program: its name in the README's table, what makes its figure of its output (None
    for the ones whose figures go into paragraphs), the arguments of the full and the quick run
    (FOLDER stands for its own folder in the data folder), whether it writes files there, the
    program when the name is not its own, the processors it runs on (taskset's list; all when
    None), and the arguments of a run under strace whose marked calls are counted (see calls_of)."""

    def __init__(self, key, figure, full=(), quick=None, folder=False, program=None, processors=None,
                 on_disk=None, calls=None):
        self.key = key
        self.figure = figure
        self.full = list(full)
        self.quick = list(full if quick is None else quick)
        self.folder = folder
        self.program = program or key
        self.processors = processors
        # What makes the sentence of a run on a disk (--disk), for those whose stores sync.
        self.on_disk = on_disk
        self.calls = calls


F = "FOLDER"

# The probes that mark a stretch of calls: "/nonexistent-brindle-calls/NAME-start" and "...-end".
MARK = re.compile(r'"/nonexistent-brindle-calls/([\w.-]+)-(start|end)"')
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\(")


def calls_of(trace):
    """NAME -> the number of system calls between its marks in a strace -f log."""
    counts = {}
    name = None
    for line in trace.splitlines():
        marked = MARK.search(line)
        if marked:
            name = marked.group(1) if marked.group(2) == "start" else None
            if name is not None:
                counts[name] = 0
        elif name is not None and CALL.match(line):
            counts[name] += 1
    return counts


def calls(pattern, text):
    """The count of the marked stretch, as the output's "system calls NAME: N" line gives it."""
    return int(find(rf"^system calls {pattern}: (\d+)$", text))

# In the order of the README's benchmark table.
BENCHMARKS = [
    Benchmark("bench_codecs", codecs),
    Benchmark("bench_im7_read", read_table, folder=True),
    Benchmark("bench_im7_write", im7_write, folder=True),
    Benchmark("bench_plane_statistics", plane_statistics),
    Benchmark("bench_convert_values", convert_values),
    Benchmark("bench_number_texts", number_texts),
    Benchmark("bench_folder_copy", folder_copy, [F], folder=True),
    Benchmark("bench_copy_files", copy_files, [F, "100", "6"], [F, "4", "1"], folder=True),
    Benchmark("bench_set_copy", set_copy, [F, "100", "6"], [F, "4", "1"], folder=True, on_disk=set_copy_on_disk),
    Benchmark("bench_ims_write", ims_write, [F, "50", "5"], [F, "4", "1"], folder=True),
    Benchmark("bench_particle_set", particle_set, [F, "5"], [F, "1"], folder=True, on_disk=particle_set_on_disk),
    Benchmark("bench_buffer_lib_write", buffer_lib_write, folder=True),
    Benchmark("bench_set_listing", set_listing, [F, "10000", "10"], [F, "200", "1"], folder=True),
    Benchmark("bench_tecplot_import", tecplot_import, [F, "5"], [F, "1"], folder=True),
    Benchmark("bench_image_volume_from_frame", image_volume_from_frame),
    Benchmark("bench_vector_buffer", vector_buffer),
    Benchmark("bench_image_buffer_round_trip", image_buffer_round_trip),
    Benchmark("bench_image_buffer_files", image_buffer_files, folder=True),
    Benchmark("bench_sparse_vector_field", sparse_vector_field, ["1000"], ["10"]),
    Benchmark("bench_particle_field", particle_field),
    Benchmark("bench_frame_decoders", frame_decoders),
    Benchmark("bench_frame_corrections", frame_corrections),
    Benchmark("bench_collection_readers", collection_readers, folder=True),
    Benchmark("bench_trace_read", trace_read, [F, "3"], [F, "1"], folder=True),
    Benchmark("bench_buffer_lib_read", read_table, folder=True),
    Benchmark("bench_file_set_load", file_set_load, [F, "10000", "20"], [F, "200", "1"], folder=True,
              calls=[F, "20", "1"]),
    Benchmark("bench_stream_set_read", stream_set_read, [F, "7"], [F, "1"], folder=True),
    Benchmark("bench_multi_set_copy", multi_set_copy, [F, "3", "100"], [F, "1", "4"], folder=True),
    Benchmark("bench_multi_set_load", multi_set_load, [F, "10"], [F, "1"], folder=True),
    # 3.4 GB of files and twice that in memory at the default of 100,000 plots.
    Benchmark("bench_scatter_set", scatter_set, [F, "3", "20000"], [F, "1", "200"], folder=True),
    Benchmark("bench_recording_write", recording_write, [F, "100", "3"], [F, "4", "1"], folder=True),
    Benchmark("bench_stream_set_writer", stream_set_writer, [F, "200", "3"], [F, "4", "1"], folder=True),
    Benchmark("bench_set_library_scaling", set_library_scaling, [F, "400", "3"], [F, "20", "1"], folder=True),
    Benchmark("bench_scaling_costs", scaling_costs, folder=True),
    Benchmark("bench_stream_set_open", stream_set_open, folder=True),
    Benchmark("bench_camera_frames", camera_frames, [F, "5", "50"], [F, "1", "4"], folder=True),
    Benchmark("python_read.py", python_read, ["--rounds", "15", "--folder", F], ["--rounds", "1", "--folder", F],
              folder=True, on_disk=python_read_on_disk),
    Benchmark("python_threads.py", python_threads, ["--rounds", "3", "--folder", F], ["--rounds", "1", "--folder", F],
              folder=True),
    # The same buffer files on a small machine: 4 processors, under whatever else runs there.
    Benchmark("python_threads.py-4-cores", None, ["--rounds", "3", "--folder", F, "--skip", "particles", "--skip",
                                                     "dask"],
              ["--rounds", "1", "--folder", F, "--skip", "particles", "--skip", "dask"], folder=True,
              program="python_threads.py", processors="0-3"),
    Benchmark("python_particles.py", python_particles, ["--rounds", "5", "--folder", F],
              ["--rounds", "1", "--small-rounds", "3", "--folder", F], folder=True, on_disk=python_particles_on_disk,
              calls=["--calls", "--folder", F]),
    Benchmark("python_many_frames.py", python_many_frames, ["--frames", "50000", "--rounds", "3", "--folder", F],
              ["--frames", "2000", "--rounds", "1", "--folder", F], folder=True),
    Benchmark("build_time.sh", None, folder=True),
]


class Run:
    """What one benchmark printed and what the run was like."""

    def __init__(self, benchmark, arguments, output, status, wall, processor, load, where):
        self.benchmark = benchmark
        self.arguments = arguments
        self.output = output
        self.status = status
        self.wall = wall
        self.processor = processor
        self.load = load
        self.where = where


def load_average():
    with open("/proc/loadavg") as stream:
        return float(stream.read().split()[0])


def file_system(folder):
    """The mount point and type of the file system that holds folder, from /proc/mounts."""
    best = ("", "unknown")
    folder = os.path.realpath(folder)
    with open("/proc/mounts") as mounts:
        for line in mounts:
            fields = line.split()
            if len(fields) >= 3:
                point = fields[1].replace("\\040", " ")
                if (folder == point or folder.startswith(point.rstrip("/") + "/")) and len(point) >= len(best[0]):
                    best = (point, fields[2])
    return best


class Runner:
    def __init__(self, options):
        self.options = options
        self.today = datetime.date.today().isoformat()
        self.cores = len(os.sched_getaffinity(0))
        self.logs = options.logs
        os.makedirs(self.logs, exist_ok=True)

    def command(self, benchmark, arguments):
        pinned = ["taskset", "-c", benchmark.processors] if benchmark.processors else []
        if benchmark.program.startswith("bench_"):
            return pinned + [os.path.join(self.options.build, "bench", benchmark.program)] + arguments
        script = os.path.join(SOURCE, "bench", benchmark.program)
        if benchmark.program.endswith(".py"):
            return pinned + [self.options.python, script] + arguments
        return pinned + ["bash", script] + arguments

    def usable(self, benchmark):
        """Whether the machine has the processors that the benchmark is pinned to, and taskset."""
        if not benchmark.processors:
            return True
        first, _, last = benchmark.processors.partition("-")
        wanted = set(range(int(first), int(last or first) + 1))
        return shutil.which("taskset") is not None and wanted <= os.sched_getaffinity(0)

    def run(self, benchmark, data=None):
        work = os.path.join(data or self.options.data, re.sub(r"\W", "_", benchmark.key))
        os.makedirs(work)
        arguments = [work if a == F else a for a in (benchmark.quick if self.options.quick else benchmark.full)]
        environment = dict(os.environ, TMPDIR=work)
        where = file_system(work) if benchmark.folder else None
        if benchmark.key == "build_time.sh":
            # The clean build goes where the caller's temporary files go: it takes gigabytes.
            environment["TMPDIR"] = self.options.build_temporary
            arguments = ["--log", self.options.build] if self.options.quick else [str(self.options.build_cores)]
            where = file_system(self.options.build if self.options.quick else self.options.build_temporary)
        command = self.command(benchmark, arguments)
        shown = " ".join(shlex.quote(c) for c in command)
        print(f"[{time.strftime('%H:%M:%S')}] {shown}", file=sys.stderr, flush=True)
        # The output goes straight into the log, which shows how far a long run has come.
        with open(self.log_of(benchmark, data is not None), "w+b") as log:
            log.write(f"$ {shown}\n".encode())
            log.flush()
            start_of_output = log.tell()
            before = load_average()
            start = time.monotonic()
            child = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=environment, cwd=SOURCE)
            _, status, usage = os.wait4(child.pid, 0)
            wall = time.monotonic() - start
            after = load_average()
            log.seek(start_of_output)
            output = log.read().decode(errors="replace")
        shutil.rmtree(work, ignore_errors=True)
        status = os.waitstatus_to_exitcode(status)
        if status == 0 and benchmark.calls and data is None:
            output += self.traced(benchmark, environment)
        return Run(benchmark, arguments, output, status, wall, usage.ru_utime + usage.ru_stime, (before, after),
                   where)

    def traced(self, benchmark, environment):
        """The "system calls NAME: N" lines of a run under strace, or a line that says why there are none."""
        strace = shutil.which("strace")
        if strace is None:
            return "\nno system-call counts: strace is not installed\n"
        work = os.path.join(self.options.data, benchmark.key.replace(".", "_") + "_calls")
        os.makedirs(work)
        trace = os.path.join(work, "trace")
        arguments = [work if a == F else a for a in benchmark.calls]
        command = [strace, "-f", "-qq", "-o", trace] + self.command(benchmark, arguments)
        print(f"[{time.strftime('%H:%M:%S')}] {' '.join(shlex.quote(c) for c in command)}", file=sys.stderr, flush=True)
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment, cwd=SOURCE,
                              text=True)
        with open(trace, errors="replace") as stream:
            counts = calls_of(stream.read()) if done.returncode == 0 else {}
        shutil.rmtree(work, ignore_errors=True)
        if not counts:
            return f"\nno system-call counts: the traced run failed ({done.returncode}): {done.stderr[-500:]}\n"
        return "\n" + "".join(f"system calls {name}: {count}\n" for name, count in counts.items())

    def prefix(self, run):
        used = run.processor / run.wall if run.wall > 0 else 0.0
        cores = self.cores
        if run.benchmark.processors:
            first, _, last = run.benchmark.processors.partition("-")
            cores = int(last or first) - int(first) + 1
        text = f"{self.today}, {used:.1f} of {cores} cores, load {run.load[0]:.1f} to {run.load[1]:.1f}"
        if run.where:
            text += f", {run.where[0]} ({run.where[1]})"
        if self.options.quick:
            text += ", quick run"
        return text

    def text(self, run, make, on_disk=False):
        """The figure text of the run, or what kept it from one; and whether it failed."""
        if run.status != 0:
            return f"failed with exit status {run.status}, see {self.log_of(run.benchmark, on_disk)}", True
        try:
            return make(run.output, run.arguments), False
        except Unparsed as missing:
            return f"no figure found in its output ({missing}), see {self.log_of(run.benchmark, on_disk)}", True

    def log_of(self, benchmark, on_disk=False):
        return os.path.join(self.logs, re.sub(r"\W", "_", benchmark.key) + ("_on_disk" if on_disk else "") + ".txt")


def readme_rows():
    """The README's benchmark table: (key, its first three cells) in the table's order."""
    rows = []
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as stream:
        for line in stream:
            cells = line.rstrip("\n").split(" | ")
            if not line.startswith("| `") or len(cells) < 4:
                continue
            first = cells[0][2:]
            found = re.search(r"`(bench_\w+)|bench/(python_\w+\.py)", first)
            if found:
                rows.append((found.group(1) or found.group(2), " | ".join(cells[:3])))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--data", required=True, help="the folder the benchmarks work in")
    parser.add_argument("--python", required=True, help="the interpreter of the Python benchmarks")
    parser.add_argument("--logs", required=True, help="where each benchmark's output is kept")
    parser.add_argument("--build-temporary", required=True, help="where the clean build is made")
    parser.add_argument("--disk", help="a folder on a disk where the benchmarks whose stores sync run again")
    parser.add_argument("--build-cores", type=int, default=6, help="cores of the clean build (default 6)")
    parser.add_argument("--quick", action="store_true", help="few rounds and small sizes, no clean build")
    parser.add_argument("--only", action="append", default=[], help="run only these benchmarks (repeatable)")
    parser.add_argument("--skip", action="append", default=[], help="leave these benchmarks out (repeatable)")
    options = parser.parse_args()
    known = {b.key for b in BENCHMARKS}
    for name in options.only + options.skip:
        if name not in known:
            parser.error(f"no benchmark {name}; known: {', '.join(sorted(known))}")

    runner = Runner(options)
    head = (f"# README figures of {runner.today}: {os.cpu_count()} processors, {runner.cores} of them for the run; "
            f"load {load_average():.1f}; data in {options.data} ({file_system(options.data)[1]}); build "
            f"{options.build}")
    commit = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    if commit.returncode == 0:
        head += f" at {commit.stdout.strip()}"
    runs = {}
    disk_runs = {}
    failed = False
    for benchmark in BENCHMARKS:
        if (options.only and benchmark.key not in options.only) or benchmark.key in options.skip:
            continue
        if not runner.usable(benchmark):
            print(f"(not run: {benchmark.key} needs taskset and the processors {benchmark.processors})", file=sys.stderr)
            continue
        runs[benchmark.key] = runner.run(benchmark)
        if options.disk and benchmark.on_disk:
            disk_runs[benchmark.key] = runner.run(benchmark, options.disk)

    print(head + ("; quick run: few rounds and small sizes, figures not for the README" if options.quick else ""))
    print()
    print("## The benchmark table: the README's rows, each with its new figure")
    listed = set()
    for key, cells in readme_rows():
        listed.add(key)
        benchmark = next((b for b in BENCHMARKS if b.key == key), None)
        if benchmark is None:
            print(f"{cells} | (no figure: readme_figures.py does not run {key}) |")
            failed = True
        elif key in runs:
            text, wrong = runner.text(runs[key], benchmark.figure)
            print(f"{cells} | {runner.prefix(runs[key])}: {text} |")
            failed |= wrong
    for benchmark in BENCHMARKS:
        if benchmark.figure and benchmark.key not in listed:
            print(f"(no README row for {benchmark.key})")
            failed = True

    print()
    print("## The README's paragraphs: reading many files, and the build time")
    # Each: the sentence's opening, where the run's date, cores, load and folder go, and the rest.
    sentences = []
    if "python_threads.py" in runs:
        run = runs["python_threads.py"]
        sentences.append(("From 1 to 4 threads, 32 files of 2048 x 2048 uint16 (`bench/python_threads.py`, {}): ",
                          run, lambda out, _: threads_paragraph(out)))
        sentences.append(("The stack of the 32 uncompressed files above ({}) ", run, lambda out, _: dask_sentence(out)))
    if "python_threads.py-4-cores" in runs:
        sentences.append(("On 4 cores (`taskset -c 0-3`, {}), from 1 to 4 threads: ", runs["python_threads.py-4-cores"],
                          lambda out, _: few_cores_sentence(out)))
    if "build_time.sh" in runs:
        run = runs["build_time.sh"]
        if options.quick:
            print("The slowest units of the build (`bench/build_time.sh --log`; a quick run makes no clean build):")
            print("\n".join("  " + line for line in run.output.strip().splitlines()))
            failed |= run.status != 0
        else:
            sentences.append(("Last measured ({}) ", run, build_time_sentence))
    for opening, run, make in sentences:
        text, wrong = runner.text(run, make)
        print(opening.format(runner.prefix(run)) + text + ".")
        failed |= wrong
    if disk_runs:
        print()
        print("## What the stores that sync cost on a disk: the README's paragraph on stores and power cuts")
        for key, run in disk_runs.items():
            text, wrong = runner.text(run, next(b for b in BENCHMARKS if b.key == key).on_disk, True)
            print(f"On a disk ({runner.prefix(run)}): {text}.")
            failed |= wrong
    print()
    print(f"Each benchmark's whole output: {options.logs}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
