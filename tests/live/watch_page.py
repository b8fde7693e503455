#!/usr/bin/env python3
"""Opens the live page in headless Chromium and watches its table.

Usage: watch_page.py CHROMIUM URL NEW_ROWS TIMEOUT_SECONDS [SCREENSHOT.png WIDTH HEIGHT]

Drives the browser through its DevTools protocol on a pipe (no port is opened). Waits until the
table holds NEW_ROWS rows more than when it first showed rows, then prints one line of JSON:
the rows (passage number, entry time as shown, when the page first showed it by its own clock,
when the program made the state by its clock), the page's status line, and the status codes the
browser got for the page without its token and for a path outside the routes. The URL must be a
loopback address. Exits 1 when the rows do not come in time. With a screenshot's name the page
is shown as on a phone of WIDTH x HEIGHT CSS pixels and captured once the rows are in.
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROWS = """JSON.stringify(Array.from(document.querySelectorAll('#passages tbody tr')).map(r => ({
  n: Number(r.dataset.n), t: r.cells[1].textContent,
  seenAt: Number(r.dataset.seenAt), sentAt: Number(r.dataset.sentAt)})))"""


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def hand_pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--disable-background-networking", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            pass_fds=(3, 4), preexec_fn=hand_pipes,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                self.buffer += chunk
            text, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(text)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True, "awaitPromise": True})
        return result["result"].get("value")

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    chromium, url, new_rows, timeout = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    host = urllib.parse.urlparse(url).hostname
    if not (host == "::1" or host.startswith("127.")):
        sys.exit("watch_page.py: only loopback addresses are opened")
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            browser.session = browser.call("Target.attachToTarget",
                                           {"targetId": target, "flatten": True},
                                           session=False)["sessionId"]
            browser.call("Page.enable")
            shot = sys.argv[5:8]
            if shot:
                browser.call("Emulation.setDeviceMetricsOverride",
                             {"width": int(shot[1]), "height": int(shot[2]),
                              "deviceScaleFactor": 2, "mobile": True})
            browser.call("Page.navigate", {"url": url})
            deadline = time.time() + timeout
            first = None
            rows = []
            while time.time() < deadline:
                rows = json.loads(browser.evaluate(ROWS) or "[]")
                if rows and first is None:
                    first = len(rows)
                if first is not None and len(rows) >= first + new_rows:
                    break
                time.sleep(0.05)
            origin = url.split("?")[0].rstrip("/")
            token = urllib.parse.parse_qs(urllib.parse.urlparse(url).query)["token"][0]
            report = {
                "rows": rows,
                "firstRows": first,
                "status": browser.evaluate("document.getElementById('status').textContent"),
                "noToken": browser.evaluate(f"fetch('{origin}/').then(r => r.status)"),
                "otherPath": browser.evaluate(
                    f"fetch('{origin}/index.html?token={token}').then(r => r.status)"),
            }
            if shot:
                time.sleep(1.5)  # the picture loads after the rows
                picture = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
                with open(shot[0], "wb") as file:
                    file.write(base64.b64decode(picture))
            print(json.dumps(report), flush=True)
            sys.exit(0 if first is not None and len(rows) >= first + new_rows else 1)
        finally:
            browser.close()


if __name__ == "__main__":
    main()
