#!/usr/bin/env python3
"""Stand-in status web server for the tests, on loopback only.

Prints "PORT <n>" once listening, then for every request it parsed:
  PATH <raw request target>
  HOST <hex of the Host header>
  Q <key> <hex of the decoded value>     (one per query field, in order)
  END
Values are hex so spaces and odd bytes survive the line format. The server
stops when its standard input closes or after a fixed lifetime.
"""
import http.server
import os
import sys
import threading
import urllib.parse

LIFETIME_SECONDS = 300


def hex_of(text):
    return text.encode("latin-1").hex()


class Recorder(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        target = urllib.parse.urlsplit(self.path)
        lines = ["PATH " + self.path, "HOST " + hex_of(self.headers.get("Host", ""))]
        for key, value in urllib.parse.parse_qsl(target.query, keep_blank_values=True, encoding="latin-1"):
            lines.append("Q %s %s" % (key, hex_of(value)))
        lines.append("END")
        sys.stdout.write("\n".join(lines) + "\n")
        sys.stdout.flush()
        try:
            self.send_response(200)
            self.end_headers()
        except OSError:
            pass  # the plugin never reads the reply and may be gone already

    def log_message(self, *args):
        pass


def stop_when_stdin_closes():
    sys.stdin.read()
    os._exit(0)


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Recorder)
    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
