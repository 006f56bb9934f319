#!/usr/bin/env python3
"""Writes the array fuzzers' seeds into corpus/npy and corpus/hdf5 (run it
again after a change; it needs numpy and h5py).

Each seed is a small light field's views in one of the layouts the tests
write (tests/tools/write_array_files.py); an HDF5 seed starts with the byte
that Hdf5Attributes_fuzz.cpp reads as its name: 0 a .h5, 1 a .mat.
"""

import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tools"))

from make_loader_seeds import light_field  # noqa: E402
from write_array_files import write  # noqa: E402

NPY = ["npy-u16", "npy-f8-fortran", "npy-grey"]
HDF5 = {"hci": 0, "benchmark": 0, "toolbox": 1, "toolbox-weight0": 1, "hdf5-float": 0, "hdf5-nan": 0}


def main():
    with tempfile.TemporaryDirectory() as tmp:
        sample = Path(tmp) / "sample.lf"
        # 6 x 5 pixels, 3 x 3 cameras: past the 4 x 5 that hdf5-nan's NaN needs.
        sample.write_bytes(light_field((6, 5, 3, 3)))
        for kind in NPY:
            out = HERE / "corpus" / "npy" / kind
            out.parent.mkdir(parents=True, exist_ok=True)
            write(str(sample), kind, str(Path(tmp) / "a.npy"))
            out.write_bytes((Path(tmp) / "a.npy").read_bytes())
        for kind, mat in HDF5.items():
            out = HERE / "corpus" / "hdf5" / kind
            out.parent.mkdir(parents=True, exist_ok=True)
            write(str(sample), kind, str(Path(tmp) / "a"))
            out.write_bytes(bytes([mat]) + (Path(tmp) / "a").read_bytes())


if __name__ == "__main__":
    main()
