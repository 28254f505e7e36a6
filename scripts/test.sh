#!/usr/bin/env bash
# Installs what is missing, checks the include order of the layers, builds
# every test with AddressSanitizer and UndefinedBehaviorSanitizer (warnings as
# errors), runs them (window tests on private Xvfb displays), runs the pipeline tests under ThreadSanitizer,
# checks that the benchmarks build, and runs the memory-limit test without sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# No #include may reach up the layer order.
python3 scripts/check_layers.py
# No window writes a document field: changes go through the document's Edit.
python3 scripts/check_document_writes.py
python3 scripts/check_document_writes_test.py
# No text tells a Linux user about Windows paths or facilities.
python3 scripts/check_user_texts.py
python3 scripts/check_user_texts_test.py
# No path is built from a wide string through the locale: PathFromWide only.
python3 scripts/check_wide_paths.py
python3 scripts/check_wide_paths_test.py

jobs=$(nproc)

# The build lists each test program's tests as it links it, so the
# sanitizers' options hold from here on.
# GCC 12's sanitizer runtime takes a dynamic TLS block whose address ends in
# 0x010 within its page for a pre-2.25 glibc block with a header, and the leak
# check at exit then reads a wild length and dies in its tracer ("Tracer caught
# signal 11") after the test has passed. Whether a block lands there depends
# only on the layout (even the size of the environment), so a failing test
# failed every time. Not intercepting __tls_get_addr avoids the misreading.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
# GTK, fontconfig and Mesa keep process-long caches that are not ours.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The layers are shared libraries here: linked statically, every test
# executable holds an instrumented copy of the layers it uses, and the build
# outgrows the free disk of a small machine.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON \
  -DRIDGEFORGE_SANITIZE=ON -DRIDGEFORGE_TESTS=ON -DRIDGEFORGE_BENCH=OFF -DRIDGEFORGE_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"

# Window and renderer tests draw on displays of their own: Xvfb at 96 DPI
# with Mesa's software OpenGL, ended by their process ids when this script
# ends. Each test has a display to itself while it runs (it reads the screen
# back); ctest hands them out as resources, so that several window tests run
# at once. Each display's second screen is large enough for every window at
# 192 DPI, where the layout test at each desktop scale draws.
display_count=$(( (jobs + 1) / 2 ))
[ "$display_count" -gt 4 ] && display_count=4
display_numbers=()
xvfb_pids=()
stop_displays() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_displays EXIT
display_number=$((90 + RANDOM % 400))
for _ in $(seq "$display_count"); do
  while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
  Xvfb ":${display_number}" -screen 0 1280x800x24 -screen 1 2600x1800x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pids+=($!)
  display_numbers+=("$display_number")
  display_number=$((display_number + 1))
done
for number in "${display_numbers[@]}"; do
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${number}" ] && break; sleep 0.1; done
done
display_resources="$PWD/build/test/displays.json"
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": ['
  separator=""
  for number in "${display_numbers[@]}"; do
    printf '%s{"id": "%s", "slots": 1}' "$separator" "$number"
    separator=", "
  done
  printf ']}]}\n'
} >"$display_resources"
export DISPLAY=":${display_numbers[0]}"
export LIBGL_ALWAYS_SOFTWARE=1

(cd build/test && ctest -j "$jobs" --output-on-failure --timeout 600 --resource-spec-file "$display_resources")

# The pipeline's worker thread under ThreadSanitizer: its own build of only
# the pipeline tests. The system's TBB, on which the parallel algorithms run,
# is not instrumented, so the hand-overs inside its thread pool would be
# reported as races; the tests run on one CPU, where TBB starts no threads of
# its own, while the pipeline's requesting thread and worker stay two threads
# and every access between them is checked.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRIDGEFORGE_SANITIZE=OFF -DRIDGEFORGE_TESTS=ON -DRIDGEFORGE_BENCH=OFF -DRIDGEFORGE_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
tsan_tests=$(cd tests/document/pipeline && ls *_test.cpp | sed 's/^/document_pipeline_/; s/\.cpp$//')
# shellcheck disable=SC2086
cmake --build build/tsan -j "$jobs" --target $tsan_tests
# Each test program runs in shards (gtest's own), each shard alone on a CPU
# of its own: every process still sees one CPU, and the shards run side by
# side. Their output is shown in order once all have ended.
tsan_logs=build/tsan/logs
rm -rf "$tsan_logs" && mkdir -p "$tsan_logs"
read -r -a cpus <<<"$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
shards=${#cpus[@]}
tsan_items=()
for t in $tsan_tests; do
  for shard in $(seq 0 $((shards - 1))); do tsan_items+=("$t $shard"); done
done
tsan_slots=()
for slot in $(seq 0 $((shards - 1))); do
  (
    for ((i = slot; i < ${#tsan_items[@]}; i += shards)); do
      read -r t shard <<<"${tsan_items[$i]}"
      TSAN_OPTIONS=halt_on_error=1 GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
        taskset -c "${cpus[$slot]}" "build/tsan/tests/$t" >"$tsan_logs/$t.$shard.log" 2>&1 ||
        echo "$t shard $shard of $shards failed" >>"$tsan_logs/failed"
    done
  ) &
  tsan_slots+=($!)
done
wait "${tsan_slots[@]}"
for item in "${tsan_items[@]}"; do
  read -r t shard <<<"$item"
  cat "$tsan_logs/$t.$shard.log"
done
if [ -e "$tsan_logs/failed" ]; then
  cat "$tsan_logs/failed"
  exit 1
fi

# Benchmarks are built (in Release) so that they keep compiling, but not run here.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DRIDGEFORGE_TESTS=ON -DRIDGEFORGE_BENCH=ON -DRIDGEFORGE_WERROR=ON >/dev/null
cmake --build build/bench -j "$jobs" --target bench

# The memory-limit test caps the address space, which the sanitizers' shadow
# memory rules out (it skips itself in the builds above): it runs from this
# plain build, whose libraries the benchmarks have just built.
cmake --build build/bench -j "$jobs" --target document_MemoryLimits_test
build/bench/tests/document_MemoryLimits_test
