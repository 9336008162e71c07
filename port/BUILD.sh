#!/bin/sh
# Stand-in for the port's build script; the real one comes later.
echo "BUILD FAILED: the build script is not written yet"
exit 1
