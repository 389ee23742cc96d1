#!/bin/sh
# Shows what the tool chain does with the bundled example; called by `make run`.
set -e
build=${1:-build}
echo "(the example show is not built yet)"
