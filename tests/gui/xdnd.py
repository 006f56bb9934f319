"""A drag source on the X server in DISPLAY that drops files on a window the
way a desktop's file manager does: the XDND protocol (version 5) with the
file list as text/uri-list, spoken through libX11 by ctypes."""

import ctypes
import ctypes.util
import os
import select
import time
import urllib.parse

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31
PROP_MODE_REPLACE = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class _Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom), ("target", Atom),
                ("property", Atom), ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("request", _SelectionRequest),
                ("selection", _Selection), ("pad", ctypes.c_long * 24)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XCreateSimpleWindow.restype = Window
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, ctypes.c_ulong]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                 ctypes.c_int]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def uri_list(paths):
    return "".join("file://" + urllib.parse.quote(os.fsencode(os.path.abspath(p))) + "\r\n" for p in paths).encode()


class DropFailed(AssertionError):
    pass


def drop_files(target, x, y, paths, timeout=10):
    """Drags paths onto window target and drops them at (x, y) on the screen.
    Returns whether the target accepted the drop; fails if the target stops
    answering for timeout seconds."""
    dpy = _x11.XOpenDisplay(None)
    if not dpy:
        raise DropFailed("cannot open the display")
    try:
        return _Drag(dpy, target, paths, timeout).run(x, y)
    finally:
        _x11.XCloseDisplay(dpy)


class _Drag:
    def __init__(self, dpy, target, paths, timeout):
        self.dpy, self.target, self.data, self.timeout = dpy, target, uri_list(paths), timeout
        atom = lambda name: _x11.XInternAtom(dpy, name.encode(), 0)
        self.a = {n: atom(n) for n in ("XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus",
                                         "XdndDrop", "XdndFinished", "XdndLeave", "XdndActionCopy",
                                         "text/uri-list")}
        self.source = _x11.XCreateSimpleWindow(dpy, _x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)

    def send(self, kind, *longs):
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = self.target
        event.client.message_type = self.a[kind]
        event.client.format = 32
        for i, value in enumerate(longs):
            event.client.l[i] = value
        _x11.XSendEvent(self.dpy, self.target, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.dpy)

    def wait(self, kind):
        """Answers requests for the data until the target sends kind; its event."""
        deadline = time.monotonic() + self.timeout
        event = _Event()
        while time.monotonic() < deadline:
            if not _x11.XPending(self.dpy):
                # Until the server sends something, or the deadline.
                remaining = max(0.0, deadline - time.monotonic())
                select.select([_x11.XConnectionNumber(self.dpy)], [], [], remaining)
                continue
            _x11.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == SELECTION_REQUEST:
                self.answer(event.request)
            elif event.type == CLIENT_MESSAGE and event.client.message_type == self.a[kind]:
                return event.client
        raise DropFailed(f"no {kind} from window {self.target} within {self.timeout} s")

    def answer(self, request):
        reply = _Event()
        reply.selection.type = SELECTION_NOTIFY
        reply.selection.requestor = request.requestor
        reply.selection.selection = request.selection
        reply.selection.target = request.target
        reply.selection.time = request.time
        reply.selection.property = 0
        if request.target == self.a["text/uri-list"]:
            _x11.XChangeProperty(self.dpy, request.requestor, request.property, request.target, 8,
                                 PROP_MODE_REPLACE, self.data, len(self.data))
            reply.selection.property = request.property
        _x11.XSendEvent(self.dpy, request.requestor, 0, 0, ctypes.byref(reply))
        _x11.XFlush(self.dpy)

    def run(self, x, y):
        _x11.XSetSelectionOwner(self.dpy, self.a["XdndSelection"], self.source, 0)
        self.send("XdndEnter", self.source, 5 << 24, self.a["text/uri-list"], 0, 0)
        self.send("XdndPosition", self.source, 0, (x << 16) | y, 0, self.a["XdndActionCopy"])
        status = self.wait("XdndStatus")
        if not status.l[1] & 1:
            self.send("XdndLeave", self.source, 0)
            return False
        self.send("XdndDrop", self.source, 0, 0)
        finished = self.wait("XdndFinished")
        _x11.XDestroyWindow(self.dpy, self.source)
        return bool(finished.l[1] & 1)
