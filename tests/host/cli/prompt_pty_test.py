#!/usr/bin/env python3
"""Drives `vorn-host run LIBRARY`'s prompt through a pseudo-terminal, as a person would, and checks what
it shows: every error once, the component created again after delete, a rebuilt library loaded by
reload, a failed `expect sent` retried against the same command, events refused for a panel that is
not shown, the help complete, (with line editing) the history, Ctrl-C dropping the line being typed
and going on, and Ctrl-D ending with AS and the summary, with line editing and without (the output
to a pipe, the terminal on standard input only).

usage: prompt_pty_test.py VORN_HOST LIBRARY OTHER_LIBRARY EDITING(0|1)
The library is run from a copy in a folder of its own; OTHER_LIBRARY is put in its place to stand
for a rebuild before reload.
"""
import fcntl
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"vorn> "
# How long any one wait may take: each waits for what it expects and ends as soon as that shows (the
# whole test takes a fraction of a second alone), so only a fault reaches this, not a loaded machine.
BOUND = 120.0


def fail(message, transcript):
    sys.exit("FAILED: " + message + "\n--- what the prompt showed:\n" + transcript.decode(errors="replace"))


class Prompt:
    """vorn-host run LIBRARY on a terminal; with `plain`, its output goes to a pipe instead, so that it
    reads plain lines (the terminal, on standard input only, still turns Ctrl-C into SIGINT)."""

    def __init__(self, host, library, folder, plain=False, editing=True):
        # Keys are read by a line editor only on a terminal, and only where vorn-host has one.
        self.editing = editing and not plain
        if plain:
            self.fd, terminal = pty.openpty()
            reader, writer = os.pipe()

            def controlling_terminal():  # after setsid(): the terminal becomes this session's
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

            self.process = subprocess.Popen([host, "run", library], cwd=folder, stdin=terminal, stdout=writer,
                                            stderr=writer, start_new_session=True, preexec_fn=controlling_terminal)
            os.close(terminal)
            os.close(writer)
            self.output = reader
            self.pid = self.process.pid
        else:
            self.pid, self.fd = pty.fork()
            if self.pid == 0:
                os.chdir(folder)
                os.execv(host, [host, "run", library])
            self.output = self.fd
        self.seen = b""
        self.wait_for(PROMPT)

    def read(self, timeout):
        ready, _, _ = select.select([self.output], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(self.output, 4096)
        except OSError:  # the other side is closed
            return None
        return data if data else None

    def wait_for(self, what, timeout=BOUND):
        """Reads until the output since the last wait ends with `what`; returns that output."""
        start = len(self.seen)
        deadline = time.monotonic() + timeout
        while not self.seen[start:].rstrip(b" ").endswith(what.rstrip(b" ")):
            if time.monotonic() > deadline:
                fail("no %r within %s s\n%s" % (what, timeout, self.state()), self.seen)
            data = self.read(0.2)
            if data is None:
                fail("the prompt ended while waiting for %r" % what, self.seen)
            self.seen += data
        return self.seen[start:]

    def state(self):
        """The terminal's modes and each prompt process's signals and wait, for a report of a wait
        that timed out (a lost Ctrl-C shows as a signal pending, blocked or not caught)."""
        lines = []
        try:
            lflag = termios.tcgetattr(self.fd)[3]
            lines.append("terminal: " + " ".join(
                ("" if lflag & getattr(termios, f) else "-") + f for f in ("ICANON", "ISIG", "ECHO")))
        except termios.error as e:
            lines.append("terminal: %s" % e)
        pids = [self.pid]
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == self.pid:
                        pids.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        for pid in pids:
            try:
                with open("/proc/%d/status" % pid) as f:
                    fields = [line.strip() for line in f if line.split(":")[0] in
                              ("State", "SigPnd", "ShdPnd", "SigBlk", "SigIgn", "SigCgt")]
                with open("/proc/%d/wchan" % pid) as f:
                    fields.append("wchan: " + f.read())
                lines.append("process %d: %s" % (pid, "; ".join(fields)))
            except OSError as e:
                lines.append("process %d: %s" % (pid, e))
        return "\n".join(lines)

    def type(self, keys):
        """Writes `keys` to the terminal once the line editor reads it key by key. The editor shows its
        prompt before it leaves the terminal's line mode, and keys that arrive in line mode are taken
        by the terminal itself (a Ctrl-D becomes an end of line the editor never sees)."""
        if self.editing:
            deadline = time.monotonic() + BOUND
            while termios.tcgetattr(self.fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    fail("the line editor did not take the terminal within %s s" % BOUND, self.seen)
                time.sleep(0.001)
        os.write(self.fd, keys)

    def step(self, keys):
        """Types `keys` and Enter; returns what the prompt showed before it asks again."""
        self.type(keys + b"\r")
        return self.wait_for(PROMPT).replace(b"\r\n", b"\n")

    def interrupt(self, typed):
        """Types `typed` with no Enter, then Ctrl-C; returns what the prompt showed before it asks again."""
        self.type(typed)
        if typed and self.editing:
            self.wait_for(typed)  # the line editor has the keys; plain, the terminal holds the line
        self.type(b"\x03")
        return self.wait_for(PROMPT).replace(b"\r\n", b"\n")

    def finish(self, keys):
        """Types `keys`, reads to the end of the output and returns the exit status."""
        self.type(keys)
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline:  # the output up to its end: the other side closed
            data = self.read(0.2)
            if data is None:
                break
            self.seen += data
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.01)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        fail("the prompt did not end within %s s of %r" % (BOUND, keys), self.seen)


def expect(condition, message, prompt):
    if not condition:
        fail(message, prompt.seen)


def main():
    host, library, other, editing = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
    folder = tempfile.mkdtemp()
    try:
        shutil.copy(library, os.path.join(folder, "component.so"))
        shutil.copy(library, os.path.join(folder, "unchanged.so"))  # component.so is replaced by a reload
        shutil.copy(os.path.join(os.path.dirname(library), "p1.vorn_ui"), folder)
        drive(host, os.path.join(folder, "component.so"), other, folder, editing)
    finally:
        shutil.rmtree(folder)


def drive(host, library, other, folder, editing):
    p = Prompt(host, library, folder, editing=editing)
    expect(b"How to read the transcript" in p.seen, "the legend is not shown at the start", p)

    shown = p.step(b"evnt 1 1 click")
    expect(shown.count(b"unknown step") == 1, "an unknown step is not reported exactly once", p)
    shown = p.step(b"bogus step")
    expect(b'(\"help\" lists the steps)' in shown, "a line that is no step does not point at help", p)

    shown = p.step(b"event x 1 click")
    expect(shown.count(b"no panel x is shown") == 1, "an event to a panel not shown is not refused once", p)
    expect(b">> [2]" not in shown, "the event to a panel not shown reached the component", p)

    p.step(b"event 1 1 click")
    shown = p.step(b"expect sent TP 'text=wrong' '1' '11'")
    expect(shown.count(b"FAIL") == 1, "an unmet expectation is not shown exactly once", p)
    shown = p.step(b"expect sent TP 'text=Hello from Parent' '1' '11'")
    expect(b"ok   expect sent TP 'text=Hello from Parent'" in shown,
           "the corrected retry did not compare with the same command", p)

    p.step(b"delete")
    shown = p.step(b"create")
    expect(b"<< [0] PS '1'" in shown, "create after delete did not create the component again", p)
    shown = p.step(b"request _commands")
    expect(b'reply "myParam=[value]"' in shown, "the component's own request names are not replied", p)
    rebuilt = library + ".new"  # a rebuild puts a new file in place
    shutil.copy(other, rebuilt)
    os.rename(rebuilt, library)
    shown = p.step(b"reload")
    expect(b"<< [0] AS" in shown and b"<< [0] PS '1'" in shown, "reload did not delete and create", p)
    shown = p.step(b"request _commands")
    expect(b'reply "alarm=[state]"' in shown, "reload did not load the rebuilt library", p)

    shown = p.step(b"help")
    for word in (b"event PANEL CONTROL", b"expect sent", b"create", b"reload", b"help", b"quit"):
        expect(word in shown, "help does not list %r" % word, p)

    if editing:
        p.step(b"numbered 41")
        shown = p.step(b"\x1b[A\x7f2")  # the line before, its last digit replaced
        expect(b"numbered event 42" in shown, "the history and line editing did not give numbered 42", p)

    status = p.finish(b"quit\r")
    expect(b"== FAILED: 1 of 2 expectations not met" in p.seen, "the summary does not count one unmet", p)
    expect(b"1 step not carried out" in p.seen, "the summary does not count the refused event singly", p)
    expect(status == 1, "exit status %s, expected 1" % status, p)

    for plain in (False, True):
        interrupted(host, os.path.join(folder, "unchanged.so"), folder, plain, editing)


def interrupted(host, library, folder, plain, editing):
    """Ctrl-C drops the line being typed, the prompt goes on; Ctrl-D ends it with AS and the summary."""
    p = Prompt(host, library, folder, plain, editing)
    mode = "without line editing" if plain else "at the terminal"
    shown = p.interrupt(b"event 1 1 cl")
    expect(b">>" not in shown and b"--" not in shown, "Ctrl-C %s carried out the line typed" % mode, p)
    p.interrupt(b"")  # at an empty prompt too
    shown = p.step(b"event 1 1 click")
    expect(b"-- line 1: event 1 1 click" in shown, "the step after Ctrl-C %s is not line 1" % mode, p)
    expect(b"<< [0] TP 'text=Hello from Parent' '1' '11'" in shown, "the step after Ctrl-C %s did not run" % mode, p)
    shown = p.step(b"expect sent TP 'text=Hello from Parent' '1' '11'")
    expect(b"ok   expect sent" in shown, "the expectation after Ctrl-C %s was not met" % mode, p)
    status = p.finish(b"\x04")
    expect(b"<< [0] AS" in p.seen, "Ctrl-D %s did not delete the component (AS)" % mode, p)
    expect(b"== passed: 1 expectation met" in p.seen, "Ctrl-D %s did not give the summary" % mode, p)
    expect(status == 0, "exit status %s after Ctrl-D %s, expected 0" % (status, mode), p)


if __name__ == "__main__":
    main()
