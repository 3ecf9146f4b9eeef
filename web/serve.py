"""Serves the page folder on a loopback port and prints its address: the port given (or 8060)
when it is free, else any free one. With --server-bin, the development configuration server
runs beside it on port 2021 (where the page looks for it), letting the page's origin call it."""

import argparse
import functools
import http.server
import os
import subprocess
import sys
import tempfile


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".data": "application/octet-stream",
                             ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def end_headers(self):
        # A rebuilt page is seen on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        """The build's brotli or gzip copy of the file, to a browser that takes it, under the
        file's own type; else the file itself."""
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().send_head()
        accepts = [e.split(";")[0].strip()
                   for e in self.headers.get("Accept-Encoding", "").split(",")]
        for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
            if encoding not in accepts or not os.path.isfile(path + suffix):
                continue
            try:
                f = open(path + suffix, "rb")
            except OSError:
                break
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        return super().send_head()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def make_server(directory, port=0, verbose=False):
    handler = functools.partial(PageHandler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.verbose = verbose
    return server


def start_dev_server(binary, page_port, port=2021, db=None, quiet=False):
    """hangul-server for pages from http://127.0.0.1:page_port (and localhost); its reports go
    to `db` (default: a file in the temporary folder)."""
    if db is None:
        db = os.path.join(tempfile.gettempdir(), "hangul-web-reports.sqlite")
    args = [binary, "--port", str(port), "--db", db]
    for host in ("127.0.0.1", "localhost"):
        args += ["--allow-origin", "http://%s:%d" % (host, page_port)]
    return subprocess.Popen(args, stderr=subprocess.DEVNULL if quiet else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8060)
    parser.add_argument("--server-bin", help="hangul-server to start beside the page")
    args = parser.parse_args()
    server = make_server(args.directory, args.port, verbose=True)
    port = server.server_address[1]
    dev = None
    if args.server_bin:
        dev = start_dev_server(args.server_bin, port)
        print("Configuration server: http://127.0.0.1:2021/", flush=True)
    print("The game: http://127.0.0.1:%d/" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        if dev:
            dev.terminate()
            dev.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
