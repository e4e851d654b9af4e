#!/usr/bin/env python3
"""A stand-in for the maker's news host on loopback, for the news feed's tests.

    news_server.py <dir> <mode> [status] [body file]

Listens on 127.0.0.1 at a free port, which it writes to <dir>/port once it accepts
connections, and appends "<method> <path>" of every request to <dir>/requests.
Modes:
  reply       answer with the status and the body file's bytes
  late:<ms>   the same, after a pause of <ms> milliseconds
  silent      accept the request and never answer
  drip        send the headers, then 64 bytes every 100 ms, never ending
"""
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder, mode = sys.argv[1], sys.argv[2]
status = int(sys.argv[3]) if len(sys.argv) > 3 else 200
body = open(sys.argv[4], "rb").read() if len(sys.argv) > 4 else b""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.record()
        if mode == "silent":
            time.sleep(3600)
            return
        if mode.startswith("late:"):
            time.sleep(int(mode[5:]) / 1000)
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if mode == "drip":
            self.end_headers()
            while True:
                self.wfile.write(b" " * 64)
                self.wfile.flush()
                time.sleep(0.1)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_POST = do_PUT = do_DELETE = do_GET

    def record(self):
        with open(os.path.join(folder, "requests"), "a") as f:
            f.write(f"{self.command} {self.path}\n")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(os.path.join(folder, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
