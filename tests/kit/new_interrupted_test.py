#!/usr/bin/env python3
"""`vorn-host new` interrupted leaves nothing that makes a retry refuse: the project is complete or
not there at all, in a new folder and in one that holds an author's file.

- under a file-size limit (RLIMIT_FSIZE) smaller than the project, `new` fails with the reason and
  exit 2, leaving nothing, and a retry without the limit writes the project;
- ended by a signal at every moment of its run (SIGALRM from a timer set before it starts, swept from
  0 to past the end of a normal run), each run leaves the whole project or nothing.

usage: new_interrupted_test.py VORN_HOST
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def fail(message):
    sys.exit("FAILED: " + message)


def run_new(host, target, limit=None, alarm=None):
    def before():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if alarm is not None:
            signal.setitimer(signal.ITIMER_REAL, alarm)

    return subprocess.run([host, "new", "Counter", target], capture_output=True, text=True, preexec_fn=before)


def snapshot(folder):
    """Every file under `folder` with its bytes, by relative path."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def check_whole_or_nothing(work, target, project, mine, what):
    """The work folder holds the author's file (if any) and either the whole project or nothing else."""
    found = snapshot(work)
    prefix = os.path.relpath(target, work)
    theirs = {os.path.join(prefix, k): v for k, v in mine.items()}
    whole = dict(theirs, **{os.path.join(prefix, k): v for k, v in project.items()})
    if found != theirs and found != whole:
        left = sorted(set(found) - set(theirs))
        fail("%s left a part of the project: %s" % (what, left))
    if os.path.isdir(target) and not mine and found == theirs:
        fail("%s left an empty folder %s" % (what, target))
    return found == whole


def main():
    host = sys.argv[1]
    work = tempfile.mkdtemp()
    try:
        target = os.path.join(work, "counter")
        done = run_new(host, target)
        if done.returncode != 0:
            fail("vorn-host new did not write the project: %s" % done.stderr)
        project = snapshot(target)
        largest = max(len(text) for text in project.values())
        shutil.rmtree(target)

        for mine in ({}, {"notes.txt": b"the author's notes\n"}):
            where = "an existing folder" if mine else "a new folder"

            def reset():
                shutil.rmtree(target, ignore_errors=True)
                if mine:
                    os.makedirs(target)
                    for name, text in mine.items():
                        with open(os.path.join(target, name), "wb") as f:
                            f.write(text)

            # A file-size limit under the largest file: an error, not a kill, and nothing left.
            reset()
            limited = run_new(host, target, limit=largest // 2)
            if limited.returncode != 2 or "File too large" not in limited.stderr:
                fail("under a file-size limit in %s: exit %s, expected 2 and the reason\n%s"
                     % (where, limited.returncode, limited.stderr))
            if check_whole_or_nothing(work, target, project, mine, "a file-size limit in " + where):
                fail("under a file-size limit in %s the project was written" % where)
            retry = run_new(host, target)
            if retry.returncode != 0:
                fail("the retry after a file-size limit in %s refused: %s" % (where, retry.stderr))

            # A signal at every moment of a run.
            reset()
            start = time.monotonic()
            run_new(host, target)
            length = time.monotonic() - start
            runs, interrupted = 120, 0
            for i in range(runs):
                reset()
                ended = run_new(host, target, alarm=1e-6 + 1.5 * length * i / runs)
                whole = check_whole_or_nothing(work, target, project, mine,
                                               "a signal %d/%d into a run in %s" % (i, runs, where))
                if ended.returncode == -signal.SIGALRM:
                    interrupted += 1
                    if not whole and run_new(host, target).returncode != 0:
                        fail("the retry after a signal in %s refused" % where)
            # The sweep must have ended some runs, or it showed nothing.
            if interrupted == 0:
                fail("no run in %s was ended by the signal: the sweep tested nothing" % where)
        print("ok: a file-size limit and signals at %d moments of a run leave the whole project or nothing"
              % runs)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
