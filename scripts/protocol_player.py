"""A protocol player for the scripts that talk to one directly, and the
float text the runner sends."""
import ctypes
import fcntl
import os
import select
import shlex
import struct
import subprocess
import termios
import time


def format_float(value):
    """The shortest text that reads back as the same single-precision float."""
    single = ctypes.c_float(value).value
    for digits in range(6, 10):
        text = "%.*g" % (digits, single)
        if ctypes.c_float(float(text)).value == single:
            return text
    return text


class Player:
    """A protocol player; a command is sent only once the last one was read."""

    def __init__(self, command):
        self.process = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, bufsize=0)

    def send(self, line):
        fd = self.process.stdin.fileno()
        os.write(fd, (line + "\n").encode())
        while struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, struct.pack("i", 0)))[0]:
            time.sleep(0.0005)

    def reply(self, timeout_s=120):
        data = b""
        while not (b"\n" in data or data.startswith(b"READYOK") or len(data.split()) >= 4):
            ready, _, _ = select.select([self.process.stdout], [], [], timeout_s)
            if not ready:
                raise RuntimeError("no reply in time")
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise RuntimeError("the player ended")
            data += chunk
        return data.decode().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
