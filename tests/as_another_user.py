"""Runs again, as another user, the GoogleTest cases that a CTest run skipped.

    as_another_user.py BUILD JUNIT UID

BUILD is the build folder, JUNIT the file that the run's `ctest --output-junit` wrote and UID the
user (and group) to run as, through setpriv. Tests that need file modes to stop the process skip
themselves under root; run as another user they show whether their expectations still hold. Each
test executable runs once, with the skipped cases of its own as its filter, in the working folder
and the environment that CTest gives them. The exit status is 1 when one of them fails or the file
holds no results, else 0; when the user cannot run the executables (a build folder it may not read),
a line says so and nothing is run.
"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

FILTER = "--gtest_filter="


def skipped(junit):
    """The names of the tests that the CTest run skipped."""
    return {case.get("name") for case in ElementTree.parse(junit).getroot().iter("testcase")
            if case.find("skipped") is not None}


def property_of(test, name, default):
    return next((p["value"] for p in test.get("properties", []) if p["name"] == name), default)


def runs(build, names):
    """(executable, working folder, environment, the filter's cases) of each executable of the tests."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True)
    grouped = {}
    for test in json.loads(listing.stdout)["tests"]:
        command = test.get("command", [])
        if test["name"] not in names or not command:
            continue
        cases = [argument[len(FILTER):] for argument in command[1:] if argument.startswith(FILTER)]
        if not cases:
            print(f"(not run again: {test['name']} is no GoogleTest case)")
            continue
        key = (command[0], property_of(test, "WORKING_DIRECTORY", build),
               tuple(property_of(test, "ENVIRONMENT", [])))
        grouped.setdefault(key, []).extend(cases)
    return [(executable, folder, dict(v.split("=", 1) for v in environment), cases)
            for (executable, folder, environment), cases in grouped.items()]


def main():
    # Each line before the output of the executables that follow it.
    sys.stdout.reconfigure(line_buffering=True)
    build, junit, user = sys.argv[1:]
    if os.path.getsize(junit) == 0:
        print(f"No skipped tests to run as the user {user}: CTest wrote no results into {junit}")
        return 1
    names = skipped(junit)
    if not names:
        return 0
    as_user = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
    planned = runs(build, names)
    for executable, folder, _, _ in planned:
        if subprocess.run(as_user + ["test", "-x", executable, "-a", "-r", executable, "-a", "-x", folder]).returncode:
            print(f"The skipped tests were not run as the user {user}: it may not run {executable} in {folder}")
            return 0
    status = 0
    for executable, folder, environment, cases in planned:
        print(f"As the user {user}: {executable}, the skipped cases ({len(cases)})")
        command = as_user + [executable, "--gtest_brief=1", FILTER + ":".join(sorted(cases))]
        done = subprocess.run(command, cwd=folder, env=dict(os.environ, **environment))
        status |= done.returncode != 0
    return status


if __name__ == "__main__":
    sys.exit(main())
