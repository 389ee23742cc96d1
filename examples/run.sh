#!/bin/sh
# Shows what the tool chain does with the bundled example; called by `make run`.
# Until the compiler exists: writes a small show with the writer's example
# program and lists it with plmdump.
set -e
build=${1:-build}
out="$build/example.plm"
"$build/plmc/writer/writer_example" "$out"
"$build/tools/plmdump/plmdump" "$out"
