#!/usr/bin/env bash
# Gathers the cross-built deliverables: DIST/host/SEQUENCE.dll and DIST/controller/SEQUENCE.o.
set -euo pipefail
dist=$1 windows=$2 powerpc=$3
rm -rf "$dist"
mkdir -p "$dist/host" "$dist/controller"
shopt -s nullglob
for dll in "$windows"/host/*.dll; do cp "$dll" "$dist/host/"; done
for object in "$powerpc"/controller/*.o; do cp "$object" "$dist/controller/"; done
echo "Gathered $(ls "$dist/host" | wc -l) host plug-ins and $(ls "$dist/controller" | wc -l) controller objects in $dist"
