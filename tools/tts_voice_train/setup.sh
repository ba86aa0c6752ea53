#!/bin/sh
# Installs what rebuilding the built-in voice needs: Debian's CPU torch, NumPy, ONNX and espeak-ng (whose Kazakh
# voice reads the training text). CI never trains: the built archive is committed.
set -eu
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends python3-torch python3-numpy python3-onnx espeak-ng libespeak-ng1
