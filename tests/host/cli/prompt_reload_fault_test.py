#!/usr/bin/env python3
"""The prompt's `reload` of a library whose unloading crashes (its static destructor makes a bad memory
access): the crash is watched as every call into the component is, so the prompt names it and where it
was, gives the summary and ends with status 1, instead of dying without a word.

usage: prompt_reload_fault_test.py VORN_HOST FAULTY_LIBRARY LAYOUT_DIR EDITING
EDITING is 1 where vorn-host reads its prompt through the line editor, else 0.
FAULTY_LIBRARY arms the fault on numbered event 17 (tests/host/faulty: crashes_at_unload_after_17)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from prompt_pty_test import Prompt, expect  # noqa: E402


def main():
    host, library, layouts, editing = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
    p = Prompt(host, library, layouts, editing=editing)
    p.step(b"numbered 17")
    status = p.finish(b"reload\r")
    seen = p.seen.replace(b"\r\n", b"\n")
    expect(b"the component crashed: signal SIGSEGV" in seen or b"the component crashed: SIGSEGV" in seen,
           "the crash in the library's unloading is not named", p)
    expect(b"while its library was unloaded at line 2" in seen, "the crash is not placed at the reload", p)
    expect(b"== FAILED" in seen, "no summary after the crash", p)
    expect(status == 1, "exit status %s, expected 1" % status, p)


if __name__ == "__main__":
    main()
