#!/bin/sh
# Installs what retraining the Zaze-to-Cyrillic model needs. CI never retrains: the built bundle is committed.
set -eu
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends python3-torch python3-numpy tesseract-ocr
