#!/usr/bin/env python3
"""Writes a light field file's views as the array files that datasets ship.

Usage: write_array_files.py SAMPLE.lf KIND OUT

SAMPLE.lf is a light field file (mirelo-sample's); its views are laid out
as KIND and written to OUT:
  hci        the older HCI dataset's lf.h5: LF (row, column, y, x, 3) bytes,
             the attributes dH, focalLength and shift, and GT_DEPTH
  benchmark  the HCI benchmark's scene.h5: LF bytes, disp_lowres
  toolbox    the Light Field Toolbox's LF.mat, MATLAB v7.3: LF(t, s, v, u, c)
             of uint16 RGB and a weight, written as MATLAB writes it
  toolbox-weight0  the same with the weight 0 in the top-left view
  hdf5-float       /data/views as float32 (y, x, row, column, 3) in 0..1
  hdf5-float255    /views as float64 (row, column, y, x, 3) in 0..255
  hdf5-nan   LF as float32 in 0..1 with one NaN: camera row 1, column 2, y 4, x 3
  hdf5-big   LF of 9 x 9 views of 8192 x 8192 bytes, never written: a small file
  npy-u16    (row, column, y, x, 3) uint16, C order
  npy-f8-fortran   (row, column, y, x, 3) float64 0..1, Fortran order, big-endian
  npy-grey   (row, column, y, x) bytes: the green channel
The camera at row r (from the top) and column c (from the left) is the
file's u = U - 1 - c, v = r.
"""

import struct
import sys

import numpy as np


def read_views(path):
    data = open(path, "rb").read()
    s, t, u, v = struct.unpack("<4i", data[:16])
    lf = np.frombuffer(data[40:], dtype=np.uint8).reshape(v, u, t, s, 3)
    return np.ascontiguousarray(lf[:, ::-1])  # row, column, y, x, channel


def matlab_header():
    # The 128 bytes MATLAB puts in a v7.3 file's 512-byte user block: 116
    # bytes of text padded with spaces, 8 bytes of subsystem offset, the
    # version 0x0200 and the endian mark "IM", as the MAT-file format
    # describes; the rest of the block is zero.
    text = b"MATLAB 7.3 MAT-file, Platform: GLNXA64, Created on: Thu Jan  1 00:00:00 2026 HDF5 schema 1.00 ."
    header = text.ljust(116, b" ") + b"\0" * 8 + struct.pack("<H", 0x0200) + b"IM"
    return header.ljust(512, b"\0")


def write_matlab(path, name, array, matlab_class):
    import h5py

    with h5py.File(path, "w", userblock_size=512) as f:
        # MATLAB is column-major: HDF5 sees its axes in reverse order.
        d = f.create_dataset(name, data=np.ascontiguousarray(array.transpose()), chunks=True, compression="gzip")
        d.attrs.create("MATLAB_class", np.bytes_(matlab_class))
    with open(path, "r+b") as f:
        f.write(matlab_header())


def write(sample, kind, out):
    views = read_views(sample)
    rows, columns, height, width, _ = views.shape
    if kind in ("hci", "benchmark"):
        import h5py

        with h5py.File(out, "w") as f:
            f.create_dataset("LF", data=views)
            if kind == "hci":
                f.attrs["dH"] = 2.0
                f.attrs["focalLength"] = 3.0
                f.attrs["shift"] = 0.5
                # Depths whose disparities dH * focalLength / depth - shift
                # run evenly from -0.5 to 1.5 over the central view.
                disparity = np.linspace(-0.5, 1.5, height * width).reshape(height, width)
                depth = 6.0 / (disparity + 0.5 + 1e-9)
                depth[0, 0] = np.inf  # no point: left out
                f.create_dataset("GT_DEPTH", data=np.broadcast_to(depth, (rows, columns, height, width)).astype("f4"))
            else:
                f.create_dataset("disp_lowres", data=np.linspace(-1.0, 2.0, height * width).reshape(height, width).astype("f4"))
    elif kind.startswith("toolbox"):
        weight = np.full((rows, columns, height, width, 1), 255, np.uint8)
        if kind == "toolbox-weight0":
            weight[0, 0] = 0
        lf = np.concatenate([views, weight], axis=4).astype(np.uint16) * 257
        write_matlab(out, "LF", lf, "uint16")
    elif kind in ("hdf5-float", "hdf5-float255"):
        import h5py

        with h5py.File(out, "w") as f:
            if kind == "hdf5-float":
                f.create_dataset("data/views", data=(views.transpose(2, 3, 0, 1, 4) / 255.0).astype("f4"))
            else:
                f.create_dataset("views", data=views.astype("f8"))
            f.create_dataset("a_small_table", data=np.zeros((3, 3), "f4"))
    elif kind in ("hdf5-nan", "hdf5-big"):
        import h5py

        with h5py.File(out, "w") as f:
            if kind == "hdf5-nan":
                floats = (views / 255.0).astype("f4")
                floats[1, 2, 4, 3, 0] = np.nan
                f.create_dataset("LF", data=floats)
            else:
                f.create_dataset("LF", shape=(9, 9, 8192, 8192, 3), dtype="u1", chunks=(1, 1, 256, 256, 3))
    elif kind == "npy-u16":
        np.save(out, views.astype(np.uint16) * 257)
    elif kind == "npy-f8-fortran":
        np.save(out, np.asfortranarray((views / 255.0).astype(">f8")))
    elif kind == "npy-grey":
        np.save(out, np.ascontiguousarray(views[..., 1]))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    write(*sys.argv[1:4])
