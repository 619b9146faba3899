"""Runs the real game the way a player meets it: a real X server (Xvfb), real key events
(xdotool), speech through libspeechd to a small speech server of our own that writes down every
message, and the mixed sound written to a file by SDL's disk audio driver."""

import array
import os
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time


class SpeechServer:
    """Just enough of the speech server's protocol for libspeechd: every message is kept with
    its priority, in the order it arrived. A server told to hang takes in what clients send and
    answers none of it, as a stuck server does, until it is told to answer again."""

    def __init__(self, path, answering=True):
        self.path = path
        self.answering = threading.Event()
        if answering:
            self.answering.set()
        self.messages = []  # (priority, text, arrival time)
        self.settings = []  # every "SET self ..." a client sent but its priority and name
        self.connections = []
        self.connected_at = []
        self.lock = threading.Lock()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(4)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with self.lock:
                self.connections.append(conn)
                self.connected_at.append(time.time())
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        buffer = b""
        priority = "text"
        lines = None
        while True:
            try:
                data = conn.recv(4096)
            except OSError:
                return
            if not data:
                return
            buffer += data
            # What a hung server took in is answered, late, once it answers again.
            self.answering.wait()
            while b"\r\n" in buffer:
                raw, buffer = buffer.split(b"\r\n", 1)
                line = raw.decode("utf-8", errors="replace")
                if lines is not None:
                    if line == ".":
                        with self.lock:
                            self.messages.append((priority, "\n".join(lines), time.time()))
                        lines = None
                        conn.sendall(b"225-1\r\n225 OK MESSAGE QUEUED\r\n")
                    else:
                        lines.append(line[1:] if line.startswith("..") else line)
                    continue
                words = line.split()
                if not words:
                    continue
                command = words[0].upper()
                if command == "SPEAK":
                    lines = []
                    conn.sendall(b"230 OK RECEIVING DATA\r\n")
                elif command == "SET" and len(words) >= 4 and words[2].upper() == "PRIORITY":
                    priority = words[3].lower()
                    conn.sendall(b"202 OK PRIORITY SET\r\n")
                elif command == "SET" and len(words) >= 3 and words[2].upper() != "CLIENT_NAME":
                    with self.lock:
                        self.settings.append(line)
                    conn.sendall(b"200 OK\r\n")
                elif command == "HISTORY":
                    conn.sendall(b"240-1\r\n240 OK CLIENT ID SENT\r\n")
                elif command == "QUIT":
                    conn.sendall(b"231 HAPPY HACKING\r\n")
                    conn.close()
                    return
                else:
                    conn.sendall(b"200 OK\r\n")

    def hang(self):
        self.answering.clear()

    def answer(self):
        self.answering.set()

    def texts(self):
        with self.lock:
            return [text for _, text, _ in self.messages]

    def close(self):
        self.sock.close()

    def kill(self):
        """Goes away the way a killed server does: every connection dropped, the socket gone."""
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()
        with self.lock:
            for conn in self.connections:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        os.unlink(self.path)


def close_standard_streams():
    for fd in (0, 1, 2):
        os.close(fd)


class GameSession:
    """The game started as `command` (by default ./mirkhallow) in `cwd` (by default run_dir)."""

    def __init__(self, run_dir, extra_env=None, command=None, cwd=None, speech_answers=True, closed_streams=False):
        self.run_dir = run_dir
        self.tmp = tempfile.mkdtemp(prefix="mirk-e2e-")
        self.audio_file = os.path.join(self.tmp, "audio.raw")
        self.speech = SpeechServer(os.path.join(self.tmp, "speech.sock"), answering=speech_answers)
        self.display = self._start_x()
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display,
            "SPEECHD_ADDRESS": "unix_socket:" + self.speech.path,
            "SDL_AUDIODRIVER": "disk",
            "SDL_DISKAUDIOFILE": self.audio_file,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_STATE_HOME": os.path.join(self.tmp, "state"),
        })
        env.update(extra_env or {})
        self.env = env
        self.output = os.path.join(self.tmp, "stdout.txt")
        # closed_streams: started the way some launchers leave a program, with standard input,
        # output and error all closed; what it prints is then only in its run log.
        self.proc = subprocess.Popen(command or ["./mirkhallow"], cwd=cwd or run_dir, env=env,
                                     stdout=open(self.output, "w"), stderr=subprocess.DEVNULL,
                                     preexec_fn=close_standard_streams if closed_streams else None)
        self.window = None

    def _start_x(self):
        # Xvfb takes the first free display itself (clearing locks that dead servers left) and
        # writes its number to the pipe once it accepts clients.
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"],
                                     pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            ready, _, _ = select.select([pipe], [], [], 10)
            number = pipe.readline().strip() if ready else ""
        if not number.isdigit():
            self.xvfb.kill()
            self.xvfb.wait()
            raise RuntimeError("cannot start Xvfb")
        return ":" + number

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, text=True, timeout=20).stdout.strip()

    def wait_window(self, title="Mirkhallow", timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.xdotool("search", "--name", "^" + title + "$")
            if found:
                self.window = found.split()[0]
                self.xdotool("windowfocus", "--sync", self.window)
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("the game ended before its window appeared:\n" + self.stdout())
            time.sleep(0.1)
        raise AssertionError("no window titled %s" % title)

    def key(self, *names, pause=0.15):
        # Screens drop the keys that queued while they opened; a moment's grace keeps a key
        # meant for a screen that has just spoken from landing in that gap on a busy machine.
        time.sleep(0.3)
        for name in names:
            self.xdotool("key", "--clearmodifiers", name)
            time.sleep(pause)

    def hold(self, name, seconds):
        self.xdotool("keydown", name)
        time.sleep(seconds)
        self.xdotool("keyup", name)

    def type(self, text):
        self.xdotool("type", "--delay", "80", text)

    def wait_spoken(self, predicate, timeout=30, since=0):
        """Waits until a message after index `since` satisfies `predicate`; returns its index."""
        if isinstance(predicate, str):
            wanted = predicate
            predicate = lambda text: text == wanted
        deadline = time.time() + timeout
        while time.time() < deadline:
            texts = self.speech.texts()
            for index in range(since, len(texts)):
                if predicate(texts[index]):
                    return index
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("not spoken: %r\ntranscript: %r\nstdout:\n%s" % (
            getattr(predicate, "__name__", predicate), self.speech.texts()[since:], self.stdout()))

    def wait_printed(self, text, timeout=15):
        """Waits until the game has printed `text` to its log."""
        deadline = time.time() + timeout
        while text not in self.stdout() and time.time() < deadline and self.proc.poll() is None:
            time.sleep(0.05)
        if text not in self.stdout():
            raise AssertionError("not printed: %r\nstdout:\n%s" % (text, self.stdout()))

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the game did not exit\nstdout:\n" + self.stdout())

    def signal_and_wait(self, signum, timeout=5):
        """Sends `signum` to the game; its exit status once it has ended (within `timeout`)."""
        self.proc.send_signal(signum)
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the game did not end within %s seconds of signal %d\nstdout:\n%s"
                                 % (timeout, signum, self.stdout()))

    def stdout(self):
        try:
            with open(self.output) as f:
                return f.read()
        except OSError:
            return ""

    def audio(self):
        """The mixed output so far as (left, right) sample arrays (16-bit stereo)."""
        try:
            with open(self.audio_file, "rb") as f:
                data = f.read()
        except OSError:
            return array.array("h"), array.array("h")
        samples = array.array("h")
        samples.frombytes(data[: len(data) // 4 * 4])
        return samples[0::2], samples[1::2]

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # Asked to stop, the server removes its lock and socket; killed, it would leave them behind
        # and use up the display numbers.
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
        self.speech.answer()  # lets its threads end
        self.speech.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def rms(samples, start=0, end=None):
    part = samples[start:end]
    if not part:
        return 0.0
    return (sum(s * s for s in part) / len(part)) ** 0.5
