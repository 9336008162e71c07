#!/usr/bin/env python3
"""A local stand-in for the code-hosting service's release list.

Usage: release_server.py <port> <mode> <path> [<folder>]
Listens on 127.0.0.1:<port> and answers GET <path> (the launcher's request,
e.g. /repos/owner/repo/releases?per_page=10) according to <mode>:

  releases   a release list of the service's real shape: a draft, a
             prerelease and three releases, with bodies and assets
  empty      an empty list: []
  one-line   the same list on one line, padded so that a tag crosses the
             8192-byte boundary of the launcher's pipe buffer
  e404       404 Not Found          e500   500 Internal Server Error
  slow       waits 25 s before answering (longer than curl's 15 s limit)
  huge       a reply of 9 MiB in lines of 1000 bytes, releases first
  folder     <folder>/releases.json as the list, and GET /dl/<name> serves
             <folder>/<name> as a release's download does, with Range
             requests ("bytes=N-" and "bytes=N-M"). <folder>/<name>.how, when
             there, bends the answer: "cut" sends half of what was asked and
             hangs up; "more" sends the file and 4096 bytes more without a
             Content-Length; "biglen" announces twice the file's size; "slow"
             sends 16 KiB every 50 ms; "trickle" sends 2 bytes a second.

Any other path, or a request without the header "User-Agent: lmrk-launcher",
gets 404. Each request is logged on standard error as "GET <path> <status>".
"ready" is printed on standard output once the port is bound.
"""
import json
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 47617
MODE = sys.argv[2] if len(sys.argv) > 2 else "releases"
PATH = sys.argv[3] if len(sys.argv) > 3 else "/repos/lumarka-modern/lmrk/releases?per_page=10"
FOLDER = sys.argv[4] if len(sys.argv) > 4 else ""


def release(tag, date, name, draft=False, pre=False):
    return {
        "url": "https://api.example/releases/" + tag,
        "html_url": "https://example/releases/tag/" + tag,
        "id": abs(hash(tag)) % 100000000,
        "author": {"login": "lumarka-bot", "id": 1, "type": "Bot", "site_admin": False},
        "node_id": "RE_kwDO" + tag,
        "tag_name": tag,
        "target_commitish": "main",
        "name": name,
        "draft": draft,
        "prerelease": pre,
        "created_at": date + "T10:00:00Z",
        "published_at": date + "T12:00:00Z",
        "assets": [{"name": "Lumarka-Modern-" + tag + "-linux.zip", "size": 48213371,
                    "download_count": 1234, "content_type": "application/zip",
                    "browser_download_url": "https://example/download/" + tag + ".zip"}],
        "tarball_url": "https://api.example/tarball/" + tag,
        "zipball_url": "https://api.example/zipball/" + tag,
        "body": "## What's new\r\n\r\n- " + name + "\r\n- Fixes \"quoted\" things and \\ back slashes\r\n",
    }


def release_list():
    return [
        release("v3.4", "2026-12-01", "Lanterns everywhere", draft=True),
        release("v3.3-nightly-7", "2026-11-20", "Nightly seven", pre=True),
        release("v3.3", "2026-11-02", "Classic mode returns"),
        release("v3.2", "2026-09-14", "Bigger text on handhelds"),
        release("v3.1", "2026-07-30", "First Linux release"),
    ]


def one_line_body():
    # Pad the first accepted release's body so that the next tag starts just
    # before byte 8192: a reader that cuts the line there must not split it.
    items = release_list()
    text = json.dumps(items, separators=(",", ":"))
    marker = '"tag_name":"v3.2"'
    at = text.index(marker)
    pad = 8192 - 8 - at
    items[2]["body"] += "x" * max(0, pad)
    return json.dumps(items, separators=(",", ":")).encode()


def huge_body():
    head = json.dumps(release_list(), indent=1).encode()
    filler = (b" " * 999 + b"\n") * (9 * 1024)
    return head[:-1] + b"\n" + filler + b"]\n"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body, ctype="application/json; charset=utf-8"):
        try:
            sys.stderr.write("GET %s %d\n" % (self.path, status))
            sys.stderr.flush()
        except OSError:
            pass  # nobody reads the log any more
        try:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def download(self):
        name = self.path[len("/dl/"):]
        if "/" in name or name.startswith("."):
            return self.reply(404, b"no such file")
        try:
            with open(os.path.join(FOLDER, name), "rb") as f:
                data = f.read()
        except OSError:
            return self.reply(404, b"no such file")
        try:
            with open(os.path.join(FOLDER, name + ".how")) as f:
                how = f.read().strip()
        except OSError:
            how = ""
        start, end = 0, len(data) - 1
        status = 200
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes="):
            a, _, b = rng[6:].partition("-")
            start = int(a)
            if b:
                end = min(int(b), end)
            if start > end:
                return self.reply(416, b"")
            status = 206
        body = data[start:end + 1]
        try:
            sys.stderr.write("GET %s %d %s\n" % (self.path, status, rng or "-"))
            sys.stderr.flush()
        except OSError:
            pass  # nobody reads the log any more
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Accept-Ranges", "bytes")
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(data)))
            if how == "more":
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body + b"\0" * 4096)
                self.close_connection = True
                return
            length = len(body) * 2 if how == "biglen" else len(body)
            self.send_header("Content-Length", str(length))
            self.end_headers()
            if how == "cut":
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            if how == "trickle":
                for at in range(len(body)):
                    self.wfile.write(body[at:at + 1])
                    self.wfile.flush()
                    time.sleep(0.5)
                return
            if how == "slow":
                for at in range(0, len(body), 16384):
                    self.wfile.write(body[at:at + 16384])
                    self.wfile.flush()
                    time.sleep(0.05)
                return
            self.wfile.write(body)
            if how == "biglen":
                self.wfile.write(b"\0" * len(body))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        if MODE == "folder" and self.path.startswith("/dl/"):
            return self.download()
        if self.path != PATH or self.headers.get("User-Agent") != "lmrk-launcher":
            return self.reply(404, b'{"message":"Not Found"}')
        if MODE == "releases":
            return self.reply(200, json.dumps(release_list(), indent=2).encode())
        if MODE == "empty":
            return self.reply(200, b"[]\n")
        if MODE == "one-line":
            return self.reply(200, one_line_body())
        if MODE == "e404":
            return self.reply(404, b'{"message":"Not Found"}')
        if MODE == "e500":
            return self.reply(500, b'{"message":"Server Error"}')
        if MODE == "slow":
            time.sleep(25)
            return self.reply(200, json.dumps(release_list()).encode())
        if MODE == "huge":
            return self.reply(200, huge_body())
        if MODE == "folder":
            with open(os.path.join(FOLDER, "releases.json"), "rb") as f:
                return self.reply(200, f.read())
        return self.reply(500, b"unknown mode")


def main():
    ThreadingHTTPServer.allow_reuse_address = True
    ThreadingHTTPServer.daemon_threads = True
    server = ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    print("ready", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
