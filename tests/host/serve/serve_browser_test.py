"""vorn-host serve in a real browser (headless Chromium through Selenium): a person's clicks, typing,
requests and steps on Vantrel's and AlarmPanel's panels, the saved session replayed by
`vorn-host run`, a broken ownership rule marked, a screenshot of each, and two measures: click to
updated control on screen (the median of 100) and events per second through the page's channel at
a bounded rate, with nothing lost. The figures are printed and written to SCRATCH/measures.json."""
import base64
import http.client
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_support  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

ARGS = None
MEASURES = {}
WAIT = 10  # seconds, for anything the page shows


def start_browser(profile, downloads):
    o = webdriver.ChromeOptions()
    o.binary_location = ARGS.chromium
    for a in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--window-size=1280,900", "--user-data-dir=" + profile):
        o.add_argument(a)
    if os.geteuid() == 0:  # Chromium refuses to run as root inside its sandbox
        o.add_argument("--no-sandbox")
    o.add_experimental_option("prefs", {"download.default_directory": downloads,
                                        "download.prompt_for_download": False})
    d = webdriver.Chrome(service=Service(executable_path=ARGS.chromedriver), options=o)
    d.set_page_load_timeout(30)
    d.set_script_timeout(120)
    d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return d


def control(d, panel, control_id, inner=""):
    return d.find_element(By.CSS_SELECTOR, '[data-panel="%s"][data-control="%s"] %s' % (panel, control_id, inner))


def wait_for(d, condition, what, timeout=WAIT):
    try:
        return WebDriverWait(d, timeout, poll_frequency=0.05).until(lambda _: condition())
    except Exception as e:
        raise AssertionError("the page did not show %s within %ss (%s)" % (what, timeout, e))


class PageTest(unittest.TestCase):
    library = None

    def setUp(self):
        self.profile = tempfile.mkdtemp(prefix="serve-browser-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        self.serve_library = self.library
        self.serve = serve_support.Serve(ARGS.host, self.serve_library, *self.options())
        self.d = None
        try:
            self.d = start_browser(os.path.join(self.profile, "profile"), self.downloads)
            self.d.get(self.serve.url)
            wait_for(self.d, lambda: self.d.find_elements(By.CSS_SELECTOR, "[data-panel] .control"), "a panel")
        except BaseException:
            self.tearDown()
            raise

    def options(self):
        return ()

    def tearDown(self):
        try:
            if self.d is not None:
                # The page ran without a script error.
                errors = [e["message"] for e in self.d.get_log("browser")
                          if e["level"] == "SEVERE" and e.get("source") != "network"]  # a 400 for bad input is logged
                self.d.quit()
                self.assertEqual(errors, [])
        finally:
            self.status = self.serve.stop()
            # What the host wrote, for a failure's reader.
            with open(os.path.join(ARGS.scratch, self.id().split(".", 1)[1] + ".log"), "w") as f:
                f.write(self.serve.stdout() + "\n--- standard error ---\n" + self.serve.stderr())
            shutil.rmtree(self.profile, ignore_errors=True)

    def text(self, control_id, inner=".text"):
        return control(self.d, "1", control_id, inner).text

    def value(self, control_id):
        return control(self.d, "1", control_id, "input").get_property("value")

    def transcript(self):
        return self.d.find_element(By.ID, "transcript").text

    def screenshot(self, name):
        """The page at 70 % (docs/images/ keeps one of these), written to SCRATCH/name."""
        time.sleep(0.8)  # the highlight of a changed control fades in 0.6 s
        size = self.d.execute_script("return [document.documentElement.clientWidth, window.innerHeight];")
        shot = self.d.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 0.7}})
        path = os.path.join(ARGS.scratch, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        self.assertGreater(os.path.getsize(path), 10000)

    def save_and_replay(self, name, library, path=None):
        self.d.find_element(By.ID, "save").click()
        target = os.path.join(self.downloads, "panel.session")
        wait_for(self.d, lambda: os.path.exists(target) and not any(f.endswith(".crdownload") for f in os.listdir(self.downloads)),
                 "the saved session in the downloads")
        kept = os.path.join(ARGS.scratch, name)
        shutil.copyfile(target, kept)
        status, output = serve_support.run_session(ARGS.host, library, kept, path=path)
        self.assertEqual(status, 0, output)
        self.assertIn("== passed", output)
        with open(kept, encoding="latin-1") as f:
            return f.read()


class Vantrel(PageTest):
    library = property(lambda self: ARGS.vantrel)

    def test_a_person_clicks_types_requests_and_saves_a_passing_session(self):
        d = self.d
        control(d, "1", "1", "button").click()
        wait_for(d, lambda: self.value("11") == "Hello from Parent", '"Hello from Parent" in control 11')

        field = control(d, "1", "11", "input")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("typed in the browser")
        wait_for(d, lambda: self.text("21") == "typed in the browser", "control 21 following the child")
        control(d, "1", "2", "button").click()
        wait_for(d, lambda: self.text("22") == "typed in the browser", "control 22 with the child's text")

        request = d.find_element(By.ID, "request-text")
        request.send_keys("myParam=from the page", Keys.ENTER)
        wait_for(d, lambda: "myParam=from the page" in self.transcript(), "the request in the transcript")
        request.clear()
        request.send_keys("return=myParam", Keys.ENTER)
        wait_for(d, lambda: d.find_element(By.ID, "reply").text == "myParam=from the page", "the request's reply")

        numbered = d.find_element(By.ID, "numbered")
        numbered.clear()
        numbered.send_keys("42", Keys.ENTER)
        wait_for(d, lambda: "ET 42" in self.transcript(), "ET 42 in the transcript")

        # Any event text to any control, from the form.
        Select(d.find_element(By.ID, "event-control")).select_by_value("11")
        event_text = d.find_element(By.ID, "event-text")
        event_text.clear()
        event_text.send_keys("moved.left=x.y=z", Keys.ENTER)
        wait_for(d, lambda: self.text("21") == "x.y=z", "control 21 with the event's value")

        self.screenshot("serve-vantrel.png")

        # Bad input: a clear error, and nothing is done.
        before = self.transcript()
        step = d.find_element(By.ID, "step-line")
        step.send_keys("fly away", Keys.ENTER)
        wait_for(d, lambda: d.find_element(By.ID, "error").is_displayed(), "the error")
        self.assertIn('unknown step "fly"', d.find_element(By.ID, "error").text)
        time.sleep(0.3)
        self.assertEqual(self.transcript(), before)

        saved = self.save_and_replay("vantrel-browser.session", ARGS.vantrel)
        self.assertIn("\nset 1 11 text=typed in the browser\nexpect nothing-else\n\n"
                      "event 1 11 changed=typed in the browser\n", saved)
        self.assertIn("expect reply myParam=from the page\n", saved)

        # Delete, create again: the page follows the component's state.
        d.find_element(By.ID, "delete").click()
        wait_for(d, lambda: d.find_element(By.ID, "state").text == "deleted", "the deleted state")
        d.find_element(By.ID, "create").click()
        wait_for(d, lambda: d.find_element(By.ID, "state").text == "live", "the live state")
        wait_for(d, lambda: self.value("11") == "", "a fresh panel")
        d.find_element(By.ID, "reload").click()
        wait_for(d, lambda: self.transcript().count("create the component with path") == 3, "the reload")
        wait_for(d, lambda: d.find_element(By.ID, "state").text == "live", "the live state after the reload")

    def test_click_to_screen_and_events_through_the_channel(self):
        d = self.d
        # Click to updated control on screen: control 2 copies the child's text, fresh each time,
        # into control 22; timed from the click to the frame after the change.
        times = d.execute_async_script("""
            const [n, done] = [arguments[0], arguments[arguments.length - 1]];
            const q = (c, s) => document.querySelector(`[data-panel="1"][data-control="${c}"] ${s}`);
            const until = (cond, what) => new Promise((resolve, reject) => {
              if (cond()) return resolve();
              const o = new MutationObserver(() => { if (cond()) { o.disconnect(); resolve(); } });
              o.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
              setTimeout(() => {
                o.disconnect();
                if (cond()) return resolve(); // changed without a mutation seen
                reject(new Error('no change within 5 s: ' + what() + ' ' + JSON.stringify(window.vornStats)));
              }, 5000);
            });
            const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
            (async () => {
              const times = [];
              for (let i = 0; i < n; i++) {
                const value = 'click ' + i;
                const typed = await act({ op: 'type', panel: '1', control: '11', value: value });
                if (!typed.ok) throw new Error(typed.error);
                await until(() => q('21', '.text').textContent === value,
                            () => 'control 21 shows ' + JSON.stringify(q('21', '.text').textContent) + ', not ' + value);
                const t0 = performance.now();
                q('2', 'button').click();
                await until(() => q('22', '.text').textContent === value,
                            () => 'control 22 shows ' + JSON.stringify(q('22', '.text').textContent) + ', not ' + value);
                const changed = performance.now();
                await frame();
                times.push([changed - t0, performance.now() - t0]);
              }
              return times;
            })().then(done, (e) => done({ error: String(e) }));
        """, 100)
        self.assertIsInstance(times, list, times)
        self.assertEqual(len(times), 100)
        screen = sorted(t[1] for t in times)
        MEASURES["click_to_screen_ms"] = {"median": round(statistics.median(screen), 1),
                                          "p90": round(screen[89], 1), "max": round(screen[-1], 1),
                                          "median_to_dom_change": round(statistics.median(t[0] for t in times), 1),
                                          "clicks": len(times)}

        # Events through the channel: numbered events sent at a bounded rate for a bounded time; the
        # page must receive every line (3 per event) with no gap in the channel's sequence.
        for rate, seconds in ((200, 5), (1000, 3)):
            MEASURES["channel_%d_per_s" % rate] = self.channel(rate, seconds)

    def channel(self, rate, seconds):
        d = self.d
        stats = lambda: d.execute_script("return Object.assign({}, window.vornStats);")  # noqa: E731
        before = stats()
        count = rate * seconds
        failures = []

        def send():
            c = http.client.HTTPConnection("127.0.0.1", self.serve.port, timeout=10)
            start = time.monotonic()
            for i in range(count):
                delay = start + i / rate - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                for attempt in range(2):
                    try:
                        c.request("POST", "/api?token=" + self.serve.token, json.dumps({"op": "numbered", "number": i}),
                                  {"Content-Type": "application/json", "Host": "127.0.0.1:%d" % self.serve.port})
                        r = c.getresponse()
                        r.read()
                        if r.status != 200:
                            failures.append(r.status)
                        break
                    except (http.client.HTTPException, OSError):
                        c.close()  # the server ended the kept-alive connection: a new one
                        c = http.client.HTTPConnection("127.0.0.1", self.serve.port, timeout=10)
            c.close()

        began = time.monotonic()
        sender = threading.Thread(target=send)
        sender.start()
        sender.join(seconds * 4 + 30)
        self.assertFalse(sender.is_alive(), "the actions were not all sent in time")
        sent_in = time.monotonic() - began
        self.assertEqual(failures, [])
        wanted = before["lines"] + 3 * count
        # A bound, not a figure: on a loaded machine the page takes longer to show a burst.
        wait_for(d, lambda: stats()["lines"] >= wanted, "every line of %d events" % count, timeout=120)
        took = time.monotonic() - began
        after = stats()
        self.assertEqual(after["lines"], wanted)  # nothing lost, nothing twice
        self.assertEqual(after["gaps"], 0)
        self.assertEqual(after["snapshots"], before["snapshots"])  # never fell behind
        self.assertIn("numbered event %d" % (count - 1), self.transcript())
        events = after["events"] - before["events"]
        return {"actions": count, "sent_in_s": round(sent_in, 2), "all_shown_in_s": round(took, 2),
                "channel_events": events, "channel_events_per_s": round(events / took),
                "lines_per_s": round(3 * count / took), "lost": 0}


class Watch(PageTest):
    """serve --watch: a build replaces the library, and the page runs the new one without a click."""

    @property
    def library(self):
        path = os.path.join(ARGS.scratch, "Watched.so")
        shutil.copyfile(ARGS.troubled, path)  # a component that leaves control events alone
        return path

    def options(self):
        return ("--path", os.path.join(ARGS.source, "component"), "--watch")

    def test_a_rebuilt_library_shows_its_new_behaviour_without_a_click_on_reload(self):
        d = self.d
        control(d, "1", "1", "button").click()
        wait_for(d, lambda: "page:1: event 1 1" in self.transcript(), "the click in the transcript")
        self.assertEqual(self.value("11"), "")  # the first build does nothing with it
        # The build writes its output beside the old one and renames it into place.
        rebuilt = self.serve_library + ".new"
        shutil.copyfile(ARGS.vantrel, rebuilt)
        os.replace(rebuilt, self.serve_library)
        wait_for(d, lambda: "was replaced by a build: it is loaded again" in self.transcript(), "the reload")
        wait_for(d, lambda: d.find_element(By.ID, "state").text == "live", "the live state after the reload")
        self.assertIn("rebuilt and loaded again", d.find_element(By.ID, "detail").text)
        control(d, "1", "1", "button").click()
        wait_for(d, lambda: self.value("11") == "Hello from Parent", "the rebuilt library's answer to the click")
        self.assertIn("page:1: event 1 1", self.transcript())  # the transcript goes on
        self.screenshot("serve-watch.png")


class AlarmPanel(PageTest):
    library = property(lambda self: ARGS.alarm_panel)

    def lamps(self):
        return [control(self.d, "1", "alm_" + n, ".lamp").get_attribute("data-alarm")
                for n in ("pump", "valve", "tank", "fan")]

    def test_alarms_are_raised_and_acknowledged_and_saved(self):
        d = self.d
        Select(d.find_element(By.ID, "event-control")).select_by_value("ActionAll")
        event_text = d.find_element(By.ID, "event-text")
        event_text.clear()
        event_text.send_keys("alarm=2", Keys.ENTER)
        wait_for(d, lambda: self.lamps() == ["2"] * 4, "every lamp in state 2")
        self.assertIn("value 2", control(d, "1", "alm_tank", ".state").text)
        self.screenshot("serve-alarm-panel.png")
        control(d, "1", "AckAll", "button").click()
        wait_for(d, lambda: self.lamps() == ["4"] * 4, "every lamp acknowledged (4)")
        colours = {control(d, "1", "alm_pump", ".lamp").value_of_css_property("background-color")}
        self.assertNotIn("rgba(194, 202, 212, 1)", colours)  # not the lamp's colour without a state
        saved = self.save_and_replay("alarm-browser.session", ARGS.alarm_panel)
        self.assertIn("event 1 ActionAll alarm=2\nexpect sent XI '1' 'alm_'\n", saved)


class Kinds(PageTest):
    """Vantrel's ids on a panel of every look (tests/host/serve/kinds/p1.vorn_ui)."""
    library = property(lambda self: ARGS.vantrel)

    def options(self):
        return ("--path", os.path.join(ARGS.source, "tests", "host", "serve", "kinds"))

    def look(self, control_id):
        return [c[len("kind-"):] for c in control(self.d, "1", control_id).get_attribute("class").split()
                if c.startswith("kind-")]

    def test_every_kind_is_drawn_by_its_look_and_texts_show_as_utf8_or_latin1(self):
        d = self.d
        looks = {i: self.look(i) for i in ("1", "11", "21", "on", "lamp", "ch", "sl")}
        self.assertEqual(looks, {"1": ["button"], "11": ["field"], "21": ["label"], "on": ["toggle"],
                                 "lamp": ["indicator"], "ch": ["child"], "sl": ["other"]})
        self.assertEqual(control(d, "1", "11", ".caption").text, "Setpoint (\u00b0C)")  # UTF-8 in the file
        self.assertEqual(control(d, "1", "22", ".caption").text, "caf\u00e9")  # a Latin-1 byte
        self.assertTrue(control(d, "1", "on", "input").is_selected())

        # A kind=field control is typed into, and the component sees what was typed.
        field = control(d, "1", "11", "input")
        field.click()
        field.send_keys("20 \u00b0C")
        wait_for(d, lambda: self.text("21") == "20 \u00b0C", "control 21 following the field")
        wait_for(d, lambda: "changed=20 \u00b0C" in self.transcript(), "the typed event in the transcript")
        self.screenshot("serve-kinds.png")


class Breach(PageTest):
    library = property(lambda self: ARGS.troubled)

    def options(self):
        return ("--path", os.path.join(ARGS.source, "component"))

    def test_a_broken_ownership_rule_is_marked_in_the_transcript(self):
        numbered = self.d.find_element(By.ID, "numbered")
        numbered.clear()
        numbered.send_keys("14", Keys.ENTER)
        wait_for(self.d, lambda: self.d.find_elements(By.CSS_SELECTOR, "#transcript .mark-breach"), "a marked breach")
        line = self.d.find_element(By.CSS_SELECTOR, "#transcript .mark-breach")
        self.assertIn("ownership rule broken", line.text)
        self.assertNotEqual(line.value_of_css_property("background-color"), "rgba(0, 0, 0, 0)")


if __name__ == "__main__":
    ARGS = serve_support.arguments(extra=("chromium", "chromedriver"))
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    with open(os.path.join(ARGS.scratch, "measures.json"), "w") as f:
        json.dump(MEASURES, f, indent=2)
    print("measures:", json.dumps(MEASURES, indent=2))
    sys.exit(0 if result.wasSuccessful() else 1)
