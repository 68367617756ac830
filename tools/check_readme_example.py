#!/usr/bin/python3
"""Runs the worked example of README.md and compares what it prints with what README.md shows,
so the guide cannot drift from the extension.

    tools/check_readme_example.py README.md build/libquillet.so

The example is the fenced blocks of the "Using it" and "Behaviour to know" sections that begin
with a "$ " command line, run in order in one scratch directory:
- "$ tools/run.sh FILE" opens the sqlite3 shell on FILE with the extension loaded, as
  tools/run.sh does (without building); the lines "sqlite> SQL" (continued on "   ...> " lines)
  are the statements typed, every other line is what the shell prints for them. A line
  "Runtime error: MESSAGE" is an error the shell reports, as it shows one typed at its prompt;
  the shell stops there, so it is the last statement of its block;
- "$ /usr/bin/python3" is Debian's interpreter at its prompt, on a scratch directory holding the
  library as build/libquillet.so: the lines ">>> CODE" (continued on "... " lines) are typed, and
  every other line is what the interpreter prints for them (the value of an expression among it);
- any other "$ command" line is run by the shell, and the block's other lines are its output.
Exit status 1 at the first block whose output differs, or whose commands write to stderr.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SECTIONS = ("## Using it", "## Behaviour to know")
PROMPT = "sqlite> "
CONTINUATION = re.compile(r"^\s*\.\.\.> ")
ERROR = "Runtime error: "
# The shell names the input line of an error it reads from a file or pipe, not at its prompt.
PIPED_ERROR = re.compile(r"^Runtime error near line \d+: ")
PYTHON = "/usr/bin/python3"
PY_PROMPT = ">>> "
PY_CONTINUATION = "... "
# Runs each statement read as the interactive interpreter does, printing an expression's value.
PY_DRIVER = ("import json, sys\n"
             "scope = {'__name__': '__main__'}\n"
             "for statement in json.load(sys.stdin):\n"
             "    exec(compile(statement + '\\n', '<README.md>', 'single'), scope)\n")


def blocks(readme):
    text = open(readme, encoding="utf-8").read()
    found = []
    for title in SECTIONS:
        heading = re.search("^" + re.escape(title) + "$", text, re.M)
        if not heading:
            sys.exit("check_readme_example.py: README.md has no section %r" % title)
        section = text[heading.end():]
        following = re.search(r"^## ", section, re.M)
        if following:
            section = section[:following.start()]
        found += re.findall(r"^```[a-z]*\n(.*?)^```", section, re.M | re.S)
    return [b.splitlines() for b in found if b.startswith("$ ")]


def run_session(lines, library, directory):
    """The SQL typed and the output shown for one "$ tools/run.sh FILE" block."""
    file = lines[0].split()[2]
    statements, expected = [], []
    for line in lines[1:]:
        if line.startswith(PROMPT):
            statements.append(line[len(PROMPT):])
        elif CONTINUATION.match(line) and statements:
            statements[-1] += "\n" + CONTINUATION.sub("", line)
        else:
            expected.append(line)
    result = subprocess.run(["sqlite3", "-bail", "-cmd", ".load " + library, file],
                            input="\n".join(statements) + "\n", capture_output=True, text=True, cwd=directory)
    return result, expected


def split_errors(result, expected):
    """The errors a session block shows beside those its run reported, as the prompt shows them;
    the run's report is then taken as read."""
    shown = [line for line in expected if line.startswith(ERROR)]
    reported = [PIPED_ERROR.sub(ERROR, line) for line in result.stderr.splitlines()]
    if shown and shown == reported and result.returncode != 0:
        result.returncode, result.stderr = 0, ""
    return [line for line in expected if not line.startswith(ERROR)], shown, reported


def run_python(lines, library, directory):
    """The code typed and the output shown for one "$ /usr/bin/python3" block."""
    statements, expected = [], []
    for line in lines[1:]:
        if line.startswith(PY_PROMPT):
            statements.append(line[len(PY_PROMPT):])
        elif line.startswith(PY_CONTINUATION) and statements:
            statements[-1] += "\n" + line[len(PY_CONTINUATION):]
        else:
            expected.append(line)
    os.makedirs(os.path.join(directory, "build"), exist_ok=True)
    link = os.path.join(directory, "build", "libquillet.so")
    if not os.path.lexists(link):
        os.symlink(library, link)
    result = subprocess.run([PYTHON, "-c", PY_DRIVER], input=json.dumps(statements), capture_output=True,
                            text=True, cwd=directory)
    return result, expected


def run_command(lines, directory):
    result = subprocess.run(["bash", "-c", lines[0][2:]], capture_output=True, text=True, cwd=directory)
    return result, lines[1:]


def check_commands(readme, directory):
    """The Commands section's promises: tools/run.sh prints only the shell's output on standard
    output (build messages go to standard error), and the switch it names for tools/test.sh is
    the one the script reads. A message, or None when they hold."""
    root = os.path.dirname(os.path.abspath(readme))
    text = open(readme, encoding="utf-8").read()
    commands = text[text.index("## Commands"):text.index("## Using it")]
    switch = "QUILLET_SKIP_SANITIZE=1"
    if switch not in commands or "QUILLET_SKIP_SANITIZE" not in open(os.path.join(root, "tools", "test.sh")).read():
        return "the Commands section and tools/test.sh disagree on %s" % switch
    if not os.path.exists(os.path.join(root, "build", "build.ninja")):
        return None  # tools/run.sh would set up a build first: nothing to compare
    result = subprocess.run(["bash", os.path.join(root, "tools", "run.sh"), os.path.join(directory, "run.db"),
                             "SELECT 42"], capture_output=True, text=True, cwd=directory)
    if result.returncode != 0 or result.stdout != "42\n":
        return "tools/run.sh run.db \"SELECT 42\" printed %r on standard output (exit %d), not '42'" % (
            result.stdout, result.returncode)
    return None


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    readme, library = argv[0], os.path.abspath(argv[1])
    found = blocks(readme)
    if not found:
        sys.exit("check_readme_example.py: the sections %s hold no example" % ", ".join(map(repr, SECTIONS)))
    with tempfile.TemporaryDirectory(prefix="readme_example_") as directory:
        for lines in found:
            errors_shown = errors_reported = []
            if lines[0].startswith("$ tools/run.sh "):
                result, expected = run_session(lines, library, directory)
                expected, errors_shown, errors_reported = split_errors(result, expected)
            elif lines[0] == "$ " + PYTHON:
                result, expected = run_python(lines, library, directory)
            else:
                result, expected = run_command(lines, directory)
            shown = result.stdout.splitlines()
            if result.returncode != 0 or result.stderr or shown != expected or errors_shown != errors_reported:
                print("README example differs at block: %s" % lines[0])
                print("--- README shows:\n%s\n--- the run printed:\n%s%s" %
                      ("\n".join(expected + errors_shown), result.stdout, result.stderr))
                return 1
        failure = check_commands(readme, directory)
        if failure:
            print("README commands: %s" % failure)
            return 1
    print("README example: %d blocks as shown" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
