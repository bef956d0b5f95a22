#!/usr/bin/env python3
"""A deliberately slow static file host on 127.0.0.1 for the screenshot script.

Serves FOLDER on a free port (printed on the first line of standard output) with HTTP range
requests; file bodies go out at about RATE bytes a second per connection (default 2,500,000)
so that a download stays in progress long enough to be seen. manifest.json is sent at once.
Stops on SIGTERM or SIGINT.
"""
import http.server
import os
import re
import sys
import time


class SlowHandler(http.server.SimpleHTTPRequestHandler):
    rate = 2_500_000

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        start = 0
        match = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if match:
            start = int(match.group(1))
            if start >= size:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(size - start))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        slow = not path.endswith("manifest.json")
        chunk = 64 * 1024
        with open(path, "rb") as f:
            f.seek(start)
            while True:
                data = f.read(chunk)
                if not data:
                    break
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    return
                if slow:
                    time.sleep(len(data) / self.rate)


def main():
    folder = sys.argv[1]
    if len(sys.argv) > 2:
        SlowHandler.rate = int(sys.argv[2])
    os.chdir(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowHandler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
