#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 without a line per request.

    serve.py SITE_FOLDER PORT
"""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # Requests and missing files (the browser's favicon.ico) are not news; a failure in the
    # server itself still prints its traceback.
    def log_message(self, format, *args):
        pass


def main():
    site, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(QuietHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        sys.exit(f"play-web: cannot serve on port {port}: {error.strerror}"
                 " (WEB_PORT=... for another)")
    # Said once the port is ours, so that a taken port gets only its error.
    print(f"Kavrin is at http://127.0.0.1:{port}/  (Ctrl+C here stops the server)", flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
