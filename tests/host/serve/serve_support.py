"""Runs `vorn-host serve` for a test: started on a free port, its address read from what it prints,
its output kept, and ended with SIGTERM (then SIGKILL). Every wait is bounded."""
import argparse
import http.client
import json
import os
import re
import signal
import subprocess
import threading
import time

URL_LINE = re.compile(rb"is at (http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))")


def arguments(extra=()):
    p = argparse.ArgumentParser()
    for name in ("host", "vantrel", "alarm-panel", "troubled", "source", "scratch"):
        p.add_argument("--" + name, required=True)
    for name in extra:
        p.add_argument("--" + name, required=True)
    a = p.parse_args()
    os.makedirs(a.scratch, exist_ok=True)
    return a


class Serve:
    def __init__(self, host, library, *options, start_timeout=20, leaks_checked=True, cwd=None):
        env = dict(os.environ)
        if not leaks_checked:  # a caught crash loses what the frames it jumped out of held
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        self.proc = subprocess.Popen([host, "serve", library, "--port", "0", *options],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd)
        self.out, self.err = [], []
        self._readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out), daemon=True),
                         threading.Thread(target=self._read, args=(self.proc.stderr, self.err), daemon=True)]
        for r in self._readers:
            r.start()
        deadline = time.monotonic() + start_timeout
        while True:
            found = URL_LINE.search(b"".join(self.out))
            if found:
                self.url = found.group(1).decode()
                self.port = int(found.group(2))
                self.token = found.group(3).decode()
                return
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("vorn-host serve did not start: " + self.stderr())
            time.sleep(0.05)

    @staticmethod
    def _read(stream, into):
        for line in iter(stream.readline, b""):
            into.append(line)

    def stdout(self):
        return b"".join(self.out).decode("latin-1")

    def stderr(self):
        return b"".join(self.err).decode("latin-1")

    def wait_stderr(self, text, timeout=10):
        deadline = time.monotonic() + timeout
        while text not in self.stderr():
            if time.monotonic() > deadline:
                raise AssertionError("not on standard error within %ss: %r\n%s" % (timeout, text, self.stderr()))
            time.sleep(0.05)

    def request(self, method, path, body=None, headers=None, token=True, host=None, timeout=10):
        """One request on a connection of its own; returns (status, headers, body bytes)."""
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            if token:
                path += ("&" if "?" in path else "?") + "token=" + self.token
            c.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            c.putheader("Host", host if host is not None else "127.0.0.1:%d" % self.port)
            for k, v in (headers or {}).items():
                c.putheader(k, v)
            data = body.encode() if isinstance(body, str) else body
            if data is not None:
                c.putheader("Content-Length", str(len(data)))
            c.endheaders(data)
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def act(self, action, **kw):
        """A page action; returns (status, the JSON answer)."""
        status, _, body = self.request("POST", "/api", json.dumps(action),
                                       {"Content-Type": "application/json"}, **kw)
        return status, json.loads(body)

    def session(self):
        status, _, body = self.request("GET", "/session")
        assert status == 200, (status, body)
        return body.decode("latin-1")

    def stop(self, timeout=15):
        """SIGTERM, then SIGKILL after `timeout`; returns the exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        for r in self._readers:
            r.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode


def run_session(host, library, session_file, timeout=30, path=None, cwd=None):
    """`vorn-host run` on a saved session; returns (exit status, output)."""
    command = [host, "run", library] + (["--path", path] if path else []) + [session_file]
    r = subprocess.run(command, capture_output=True, timeout=timeout, cwd=cwd)
    return r.returncode, (r.stdout + r.stderr).decode("latin-1")
