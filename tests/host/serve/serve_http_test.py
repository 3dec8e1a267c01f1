"""vorn-host serve over real HTTP: what it refuses (no token, a foreign Host or Origin, upgrades, bad
bodies), that refused and bad input changes nothing, the live channel, a session played first, and a
component that crashes or hangs, reported on the terminal and to the page."""
import json
import os
import re
import shutil
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_support  # noqa: E402

ARGS = None


def first_event(serve, timeout=10):
    """The first event of a fresh channel (a snapshot), read from a raw socket."""
    s = socket.create_connection(("127.0.0.1", serve.port), timeout=timeout)
    try:
        s.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (serve.token, serve.port)).encode())
        data = b""
        while b"\n\n" not in data.split(b"data: ", 1)[-1]:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        assert b"text/event-stream" in head, head
        payload = rest.split(b"data: ", 1)[1].split(b"\n\n", 1)[0]
        return json.loads(payload)
    finally:
        s.close()


class ServedVantrel(unittest.TestCase):
    """One `vorn-host serve` of Vantrel for the class's tests; it must end passed."""

    @classmethod
    def setUpClass(cls):
        cls.serve = serve_support.Serve(ARGS.host, ARGS.vantrel)

    @classmethod
    def tearDownClass(cls):
        status = cls.serve.stop()
        if status != 0:
            raise AssertionError("vorn-host serve ended with %s:\n%s" % (status, cls.serve.stderr()))


class Refusals(ServedVantrel):

    def test_the_page_is_served_with_its_token_and_loads_nothing_from_elsewhere(self):
        status, headers, body = self.serve.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["Content-Type"])
        page = body.decode()
        self.assertIn("panel.js?token=" + self.serve.token, page)
        self.assertNotIn("__VORN_TOKEN__", page)
        self.assertIn("default-src 'self'", headers["Content-Security-Policy"])
        for asset in ("/", "/panel.css", "/panel.js"):
            status, _, body = self.serve.request("GET", asset)
            self.assertEqual(status, 200, asset)
            self.assertIsNone(re.search(rb"(https?:)?//[a-z0-9.-]+\.[a-z]{2,}/", body), asset)

    def test_every_request_needs_the_token(self):
        for method, path in (("GET", "/"), ("GET", "/panel.js"), ("GET", "/events"), ("GET", "/session"),
                             ("POST", "/api"), ("GET", "/no-such-page")):
            for token in (None, "0" * 32, self.serve.token[:-1]):
                query = path if token is None else path + "?token=" + token
                status, _, body = self.serve.request(method, query, token=False)
                self.assertEqual(status, 403, (method, query))
                self.assertIn(b"token is", body)

    def test_a_foreign_host_origin_or_site_and_upgrades_are_refused(self):
        port = self.serve.port
        cases = [
            ({}, "evil.example:%d" % port, b"not this server's address"),
            ({}, "127.0.0.1:%d" % (port + 1), b"not this server's address"),
            ({}, "127.0.0.1.nip.io:%d" % port, b"not this server's address"),
            ({"Origin": "http://evil.example"}, None, b"cross-origin"),
            ({"Origin": "http://127.0.0.1:%d" % (port + 1)}, None, b"cross-origin"),
            ({"Origin": "null"}, None, b"cross-origin"),
            ({"Sec-Fetch-Site": "cross-site"}, None, b"cross-site"),
            ({"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
              "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="}, None, b"WebSocket"),
        ]
        before = self.serve.session()
        for headers, host, reason in cases:
            for method, path in (("GET", "/"), ("GET", "/events"), ("POST", "/api")):
                h = dict(headers)
                body = None
                if method == "POST":
                    h["Content-Type"] = "application/json"
                    body = json.dumps({"op": "event", "panel": "1", "control": "1", "text": "click"})
                status, _, answer = self.serve.request(method, path, body, h, host=host)
                self.assertEqual(status, 403, (headers, host, method, path))
                self.assertIn(reason, answer, (headers, host, method, path))
        self.assertEqual(self.serve.session(), before)  # no action reached the component
        # The server's own names are served.
        self.assertEqual(self.serve.request("GET", "/", host="localhost:%d" % port)[0], 200)
        self.assertEqual(self.serve.request("GET", "/", headers={"Origin": "http://127.0.0.1:%d" % port})[0], 200)

    def test_bad_bodies_and_bad_actions_get_a_clear_error_and_change_nothing(self):
        before = self.serve.session()
        status, _, body = self.serve.request("POST", "/api", '{"op":"delete"}', {"Content-Type": "text/plain"})
        self.assertEqual(status, 415)
        self.assertIn(b"application/json", body)
        status, _, body = self.serve.request("POST", "/api", "x" * (64 * 1024 + 1), {"Content-Type": "application/json"})
        self.assertEqual(status, 413)
        cases = [
            ("{not json", 400, "not JSON"),
            ('"\xff"', 400, "not JSON"),
            ('{"op":"event","panel":"1","control":"nope","text":"click"}', 400, 'panel 1 has no control nope'),
            ('{"op":"event","panel":"9","control":"1"}', 400, 'no panel 9 is shown'),
            ('{"op":"numbered","number":"x"}', 400, "whole number"),
            ('{"op":"launch"}', 400, 'unknown action "launch"'),
            ('{"op":"step","line":"expect sent AS"}', 400, "only steps that act"),
            ('[]', 400, '"op"'),
        ]
        for body, status, reason in cases:
            got, _, answer = self.serve.request("POST", "/api", body.encode("latin-1"), {"Content-Type": "application/json"})
            self.assertEqual(got, status, body)
            answer = json.loads(answer)
            self.assertFalse(answer["ok"])
            self.assertIn(reason, answer["error"], body)
        self.assertEqual(self.serve.session(), before)
        # And the component still answers.
        status, answer = self.serve.act({"op": "request", "text": "instance=fine"})
        self.assertEqual((status, answer["ok"]), (200, True))

    def test_the_channel_starts_with_a_snapshot_of_the_panel(self):
        self.serve.act({"op": "event", "panel": "1", "control": "1", "text": "click"})
        event = first_event(self.serve)
        self.assertEqual(event["kind"], "snapshot")
        controls = {c["id"]: dict(c["properties"]) for c in event["panels"][0]["controls"]}
        self.assertEqual(controls["11"]["text"], "Hello from Parent")
        self.assertEqual(event["status"]["component"], "live")
        self.assertTrue(any("PS '1'" in line["text"] for line in event["lines"]))


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


class Hostile(ServedVantrel):
    """Clients that try to lock the server or make it hold what it should refuse."""

    def test_a_request_is_answered_at_once_while_100_idle_connections_are_open(self):
        idle = [socket.create_connection(("127.0.0.1", self.serve.port), timeout=10) for _ in range(100)]
        try:
            time.sleep(0.5)  # every one accepted and waiting for its first bytes
            for _ in range(3):
                began = time.monotonic()
                status, answer = self.serve.act({"op": "request", "text": "instance=here"})
                self.assertEqual((status, answer["ok"]), (200, True))
                self.assertLess(time.monotonic() - began, 1.0)
            # An idle connection is closed after a short wait, not held for a minute.
            idle[0].settimeout(20)
            began = time.monotonic()
            self.assertEqual(idle[0].recv(1), b"")
            self.assertLess(time.monotonic() - began, 10)
        finally:
            for s in idle:
                s.close()

    def test_a_body_past_the_limit_is_refused_and_its_connection_ended(self):
        # Chunked, the body is refused as it arrives; with its length declared, before a byte of it.
        # Either way the connection ends at the answer: the client's sending fails at once, rather
        # than the server reading on (the rest taken for further requests) or leaving it waiting.
        chunked = (b"Transfer-Encoding: chunked", b"10000\r\n" + b"[" * 0x10000 + b"\r\n")
        declared = (b"Content-Length: %d" % (200 * 1024 * 1024), b"[" * 0x10000)
        for framing, chunk in (chunked, declared, chunked, declared, chunked):
            with self.subTest(framing=framing):
                before = resident_kb(self.serve.proc.pid)
                s = socket.create_connection(("127.0.0.1", self.serve.port), timeout=10)
                sent = 0
                began = time.monotonic()
                try:
                    s.sendall(b"POST /api?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                              b"Content-Type: application/json\r\n%s\r\n\r\n"
                              % (self.serve.token.encode(), self.serve.port, framing))
                    try:
                        while sent < 200 * 1024 * 1024:
                            s.sendall(chunk)
                            sent += 0x10000
                    except OSError:
                        pass  # the server ended the connection
                    took = time.monotonic() - began
                    answer = b""
                    try:
                        while True:
                            got = s.recv(65536)
                            if not got:
                                break
                            answer += got
                    except OSError:
                        pass
                finally:
                    s.close()
                # A few MB fit in the sockets' buffers before the end is seen; the bounds are loose
                # for a loaded machine, and far from the 200 MB and 10 s of a server that read on.
                self.assertLess(sent, 100 * 1024 * 1024)
                self.assertLess(took, 5.0)
                self.assertIn(b" 413 ", answer.split(b"\r\n", 1)[0])
                self.assertIn(b"Connection: close", answer)
                self.assertLess(resident_kb(self.serve.proc.pid) - before, 16 * 1024)

    def test_large_actions_are_kept_within_bytes_not_counts(self):
        # 150 typings of 60 KB: 9 MB sent, each text in two steps, a command and the transcript.
        value = "x" * (60 * 1024)
        for i in range(150):
            status, answer = self.serve.act({"op": "type", "panel": "1", "control": "11", "value": value + str(i)})
            self.assertEqual((status, answer["ok"]), (200, True))
        saved = self.serve.session()
        self.assertLess(len(saved), 8 * 1024 * 1024 + 4096)
        self.assertIn("# Cut here: the record is kept to 8388608 bytes", saved)
        snapshot = first_event(self.serve, timeout=30)
        self.assertLess(sum(len(line["text"]) for line in snapshot["lines"]), 8 * 1024 * 1024)
        self.assertGreater(snapshot["linesDropped"], 0)

    def test_deep_json_and_numbers_out_of_range_are_refused(self):
        cases = [
            ("[" * 5000 + "]" * 5000, "nested more than"),
            ('{"op":"numbered","number":18446744073709551615}', "whole number"),
            ('{"op":"numbered","number":-9223372036854775808}', "whole number"),
            ('{"op":"numbered","number":1e400}', ""),
        ]
        for body, reason in cases:
            status, _, answer = self.serve.request("POST", "/api", body, {"Content-Type": "application/json"})
            self.assertEqual(status, 400, body[:60])
            self.assertIn(reason, json.loads(answer)["error"], body[:60])
        self.assertNotIn("ET -1", self.serve.session())
        self.assertEqual(self.serve.act({"op": "request", "text": "instance=fine"})[0], 200)


class SessionFirst(unittest.TestCase):
    def test_a_session_is_played_first_and_saved_with_what_follows(self):
        first = os.path.join(ARGS.scratch, "first.session")
        with open(first, "w") as f:
            f.write("# played before the page opens\nevent 1 1 click\nexpect property 1 11 text=Hello from Parent\n"
                    "request myParam=${path}\n")
        serve = serve_support.Serve(ARGS.host, ARGS.vantrel, "--session", first)
        try:
            # The session plays on the component thread while the page may already open.
            deadline = time.monotonic() + 10
            while True:
                texts = [line["text"] for line in first_event(serve)["lines"]]
                if any("first.session:4: request" in t for t in texts) or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            self.assertIn("   ok   expect property 1 11 text=Hello from Parent", texts)
            self.assertEqual(serve.act({"op": "numbered", "number": 99})[1]["ok"], True)
            saved = serve.session()
            self.assertIn("numbered 99\nexpect sent ET 99\n", saved)
            self.assertIn("event 1 1 click\nexpect sent TP 'text=Hello from Parent' '1' '11'\n", saved)
            self.assertIn("request myParam=${path}\nexpect nothing-else\nexpect no-reply\n", saved)
            path = os.path.join(ARGS.scratch, "session_first.session")
            with open(path, "w", encoding="latin-1") as f:
                f.write(saved)
            status, output = serve_support.run_session(ARGS.host, ARGS.vantrel, path)
            self.assertEqual(status, 0, output)
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())
        self.assertIn("== passed", serve.stdout())

    def test_every_line_of_a_long_session_is_played(self):
        long_session = os.path.join(ARGS.scratch, "long.session")
        with open(long_session, "w") as f:
            for n in range(1001):  # 2002 lines, far more than the component thread queues
                f.write("numbered %d\nexpect sent ET %d\n" % (n, n))
        serve = serve_support.Serve(ARGS.host, ARGS.vantrel, "--session", long_session)
        try:
            deadline = time.monotonic() + 60
            while "numbered 1000\nexpect sent ET 1000\n" not in serve.session():
                self.assertLess(time.monotonic(), deadline, "the session was not played to its end")
                time.sleep(0.1)
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())
        self.assertIn("== passed: 1001 expectations met", serve.stdout())
        self.assertNotIn("not played", serve.stderr())

    def test_the_steps_a_crash_leaves_unplayed_are_told_and_fail_the_run(self):
        crashing = os.path.join(ARGS.scratch, "crashing.session")
        with open(crashing, "w") as f:
            f.write("numbered 1\nnumbered 11\nnumbered 2\nnumbered 3\n")
        serve = serve_support.Serve(ARGS.host, ARGS.troubled, "--path", os.path.join(ARGS.source, "component"),
                                    "--session", crashing, leaks_checked=False)
        try:
            serve.wait_stderr("2 of the 4 steps of %s were not played" % crashing)
        finally:
            self.assertEqual(serve.stop(), 1)

    def test_a_library_named_without_a_folder_saves_a_session_its_replay_command_passes(self):
        folder = os.path.join(ARGS.scratch, "no_folder")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(ARGS.vantrel, os.path.join(folder, "Vantrel.so"))
        shutil.copyfile(os.path.join(ARGS.source, "component", "p1.vorn_ui"), os.path.join(folder, "p1.vorn_ui"))
        serve = serve_support.Serve(ARGS.host, "Vantrel.so", cwd=folder)
        try:
            self.assertEqual(serve.act({"op": "event", "panel": "1", "control": "1", "text": "click"})[0], 200)
            saved = serve.session()
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())
        replay = re.search(r"# Replay it with: vorn-host run (.*) FILE\n", saved).group(1).split(" ")
        self.assertEqual(replay, ["Vantrel.so"])  # the same default path as run's: nothing to add
        with open(os.path.join(folder, "saved.session"), "w", encoding="latin-1") as f:
            f.write(saved)
        status, output = serve_support.run_session(ARGS.host, "Vantrel.so", "saved.session", cwd=folder)
        self.assertEqual(status, 0, output + saved)

    def test_a_bad_session_file_or_library_is_bad_input(self):
        bad = os.path.join(ARGS.scratch, "bad.session")
        with open(bad, "w") as f:
            f.write("fly away\n")
        for command in ([ARGS.host, "serve", ARGS.vantrel, "--session", bad],
                        [ARGS.host, "serve", os.path.join(ARGS.scratch, "no_such.so")],
                        [ARGS.host, "serve", ARGS.vantrel, "--port", "70000"]):
            r = serve_support.subprocess.run(command, capture_output=True, timeout=20)
            self.assertEqual(r.returncode, 2, command)
            self.assertTrue(r.stderr, command)


class Reload(unittest.TestCase):
    def test_a_rebuilt_library_is_read_afresh_and_a_broken_one_reported(self):
        library = os.path.join(ARGS.scratch, "Rebuilt.so")
        shutil.copyfile(ARGS.vantrel, library)
        serve = serve_support.Serve(ARGS.host, library, "--path", os.path.join(ARGS.source, "component"))
        try:
            broken = library + ".new"
            with open(broken, "w") as f:
                f.write("not a library\n")
            os.replace(broken, library)  # as a build replaces its output
            status, answer = serve.act({"op": "reload"})
            self.assertEqual(status, 400)
            self.assertIn("could not be loaded", answer["error"])
            self.assertEqual(first_event(serve)["status"]["component"], "not loaded")
            serve.wait_stderr("Rebuilt.so")
            self.assertIn("not loaded", serve.act({"op": "numbered", "number": 1})[1]["error"])
            shutil.copyfile(ARGS.vantrel, broken)
            os.replace(broken, library)
            self.assertEqual(serve.act({"op": "reload"})[1]["ok"], True)
            self.assertEqual(serve.act({"op": "event", "panel": "1", "control": "1", "text": "click"})[0], 200)
            event = first_event(serve)
            self.assertEqual(event["status"]["component"], "live")
            self.assertEqual(event["status"]["lives"], 2)
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())


class Faults(unittest.TestCase):
    def start(self, *options):
        return serve_support.Serve(ARGS.host, ARGS.troubled, "--path", os.path.join(ARGS.source, "component"),
                                   *options, leaks_checked=False)

    def test_a_crash_is_reported_and_the_library_can_be_reloaded(self):
        serve = self.start()
        try:
            status, answer = serve.act({"op": "numbered", "number": 11})
            self.assertEqual(status, 400)
            self.assertIn("crashed", answer["error"])
            serve.wait_stderr("the component crashed: SIGSEGV")
            event = first_event(serve)
            self.assertEqual(event["status"]["component"], "crashed")
            self.assertEqual(event["lines"][-1]["mark"], "fault")
            self.assertIn("reload the library", serve.act({"op": "numbered", "number": 1})[1]["error"])
            self.assertEqual(serve.act({"op": "reload"})[1]["ok"], True)
            self.assertEqual(first_event(serve)["status"]["component"], "live")
        finally:
            self.assertEqual(serve.stop(), 1)  # a component crashed in this run

    def test_an_exit_in_the_component_is_reported_as_run_reports_it(self):
        serve = self.start()
        channel = socket.create_connection(("127.0.0.1", serve.port), timeout=10)
        try:
            channel.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                             % (serve.token, serve.port)).encode())
            seen = b""
            while b"snapshot" not in seen:
                seen += channel.recv(65536)
            with self.assertRaises(OSError):  # the host ends before it can answer
                serve.act({"op": "numbered", "number": 15})
            serve.proc.wait(10)
            while True:  # what the page was told, up to the channel's end
                chunk = channel.recv(65536)
                if not chunk:
                    break
                seen += chunk
        finally:
            channel.close()
            self.assertEqual(serve.stop(), 1)
        self.assertIn(b"the component ended the process (status 3) at page:1; vorn-host serve ends", seen)
        self.assertIn(b'"component":"ended"', seen)
        self.assertIn("vorn-host: the component ended the process (status 3) at page:1", serve.stderr())
        self.assertIn("ERROR page:1: the component ended the process (status 3)", serve.stdout())
        self.assertIn("== FAILED: ", serve.stdout())  # the summary, with the step not carried out

    def test_an_action_that_waited_too_long_is_cancelled_never_run_later(self):
        serve = self.start("--hang-after", "1")
        try:
            slow = {}
            waiting = threading.Thread(target=lambda: slow.update(answer=serve.act({"op": "numbered", "number": 16})))
            waiting.start()  # the component takes 3 s over it
            time.sleep(0.3)
            status, answer = serve.act({"op": "numbered", "number": 1}, timeout=20)
            self.assertEqual(status, 400)
            self.assertIn("cancelled and will not run", answer["error"])
            waiting.join(20)
            self.assertIn("still running", slow["answer"][1]["error"])
            deadline = time.monotonic() + 20
            while True:  # refused (503) while numbered 16 runs; then the session as it stands
                status, _, body = serve.request("GET", "/session")
                if status == 200:
                    break
                self.assertLess(time.monotonic(), deadline, body)
                time.sleep(0.1)
            saved = body.decode("latin-1")
            self.assertIn("\nnumbered 16\n", saved)
            self.assertNotIn("numbered 1\n", saved)
            self.assertEqual(serve.act({"op": "numbered", "number": 2})[1]["ok"], True)
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())

    def test_a_fault_while_the_library_is_unloaded_is_told_and_serve_stays_up(self):
        serve = self.start()
        try:
            self.assertEqual(serve.act({"op": "numbered", "number": 17})[1]["ok"], True)
            status, answer = serve.act({"op": "reload"})
            self.assertEqual(status, 400, answer)
            serve.wait_stderr("the component crashed: SIGSEGV (segmentation fault) while its library was unloaded")
            event = first_event(serve)
            self.assertEqual(event["status"]["component"], "crashed")
            self.assertTrue(any("while its library was unloaded" in line["text"] and line["mark"] == "fault"
                                for line in event["lines"]))
            # Still serving, and a reload loads the library again.
            self.assertEqual(serve.act({"op": "reload"})[1]["ok"], True)
            self.assertEqual(first_event(serve)["status"]["component"], "live")
        finally:
            self.assertEqual(serve.stop(), 1)  # a crash in this run

    def test_a_hang_is_reported_and_refuses_what_follows(self):
        serve = self.start("--hang-after", "1")
        began = time.monotonic()
        try:
            status, answer = serve.act({"op": "numbered", "number": 13}, timeout=20)
            self.assertLess(time.monotonic() - began, 10)
            self.assertEqual(status, 400)
            self.assertIn("has not returned", answer["error"])
            serve.wait_stderr("it may be hung")
            self.assertEqual(first_event(serve)["hang"]["hung"], True)
            status, answer = serve.act({"op": "numbered", "number": 1})
            self.assertIn("has not returned from", answer["error"])
        finally:
            ended = time.monotonic()
            self.assertEqual(serve.stop(), 1)
            self.assertLess(time.monotonic() - ended, 10)
        self.assertIn("did not return", serve.stderr())


if __name__ == "__main__":
    ARGS = serve_support.arguments()
    unittest.main(argv=[sys.argv[0], "-v"])
