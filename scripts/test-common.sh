# shellcheck shell=bash disable=SC2034
# What scripts/test and scripts/test-portable share (sourced from the project's root): the compiler cache, how
# many tests run at once, the flags of a test tree, and the cost report of each tree.

export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1
processors="$(nproc)"
# The tests run on half the processors (two at least). Their programs are bound by memory (renders, the
# sanitizers' shadow memory, virtual displays), not by arithmetic: on eight cores, running eight at a time
# spent 40 % more CPU time (50 % under AddressSanitizer) than four at a time, for the same wall time in the
# plain tree (its real-window tests, one after another, are its longest path) and half a minute less under
# AddressSanitizer.
test_jobs=$(( processors / 2 > 2 ? processors / 2 : 2 ))

# What each tree cost, configure to last test: wall time and the CPU time (user + system) of all it ran.
cpu_seconds() {  # user + system time of this script's finished children (cutime and cstime)
    awk -v tick="$(getconf CLK_TCK)" '{ print ($16 + $17) / tick }' "/proc/$$/stat"
}
stage_begin() { stage_wall=$SECONDS; stage_cpu="$(cpu_seconds)"; }
stage_end() {  # name
    awk -v name="$1" -v wall=$((SECONDS - stage_wall)) -v a="$stage_cpu" -v b="$(cpu_seconds)" \
        'BEGIN { printf "-- %s: %.1f wall minutes, %.1f CPU minutes\n", name, wall / 60, (b - a) / 60 }'
}

# The test trees keep line tables (for sanitizer reports and backtraces) but not the full debug
# information, which costs more to compile and link than it gives a test run.
line_tables=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
