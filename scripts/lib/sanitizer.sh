# The sanitizer build and the options its tests run with, shared by
# scripts/test and scripts/sanitizer-repeat so that the repeated runs are the
# ones CI makes. Sourced from the root of the tree.

# Only what the tests run (no benchmarks, no program), in batches of 32
# files, since the plain build already compiled every file on its own.
# -O0: instrumented code costs the compiler twice as much at -O1, and the
# tests spend their time starting up and in Qt and SQLite, not in our code.
# The tests run in batches of this many to a process, in both builds: a
# sanitized process takes half a second of CPU to start, about as much as the
# whole of a short test.
velmora_test_batch=8

sanitizer_build() {
  cmake -S . -B build-asan -G Ninja -DVELMORA_SANITIZE=ON -DVELMORA_UNITY=ON -DVELMORA_UNITY_BATCH=32 \
    -DVELMORA_TEST_BATCH="$velmora_test_batch" \
    -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_PROGRAM=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" >/dev/null
  cmake --build build-asan "$@"
}

# A failed allocation returns null as in the plain build, so that the tests
# of what a picture too large for the memory does run here too.
# Leaks are looked for in every test, widget tests included: Qt's own
# allocations are still reachable at exit and raise nothing, so a report is
# ours. Undefined behaviour stops the test (the build does not recover).
sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:allocator_may_return_null=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# What runs on one engine and not the other is the database layer's code
# (drivers, statement cache, bulk copy, errors, connecting, logging in and
# starting up); the other programs send both engines their SQL through the
# same code. So the PostgreSQL pass runs these labels only.
sanitizer_pg_labels='^(core|app)$'
