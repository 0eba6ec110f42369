#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, then the
# suite in a debug build and again under AddressSanitizer and UBSan, the
# picture decoder under the fuzzer, the web build in headless Chromium (the
# browser table, which compares it with the debug build), the Windows builds
# with their tests under Wine, then the packages of scripts/package.sh, built
# once and checked as a user gets them. The end-to-end cases (tests/e2e, on
# pytest) drive the real program on virtual screens; they run in the debug
# build only, side by side, after its other tests. The
# benchmarks run once at their least size (scripts/bench.sh --smoke, after the
# web build, whose site the web part loads), so that a broken bench shows here;
# that stage checks only that every part gave its rows, never speed.
#
# Prints one line per stage (its whole output goes to build/test-logs/) and
# ends with one line "N passed, N failed" over every test of every stage; a
# stage that has no tests of its own (a build, the fuzzer) counts as one when
# it fails. The exit code is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
# The Python tests and tools import the show driver (tools/show_driver) from here.
export PYTHONPATH="$PWD/tools${PYTHONPATH:+:$PYTHONPATH}"

logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log
jobs=$(nproc)
passed=0
failed=0

duration() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }

# stage NAME KIND COMMAND...: runs the command with its output in the stage's
# log and prints the stage's line. KIND says how its tests are counted: ctest
# (from CTest's summary), pytest (from pytest's closing line, where an error
# in a fixture counts as a failure) or one (the stage itself is the test,
# counted only when it fails). Returns the command's exit code.
stage() {
    local name=$1 kind=$2
    shift 2
    local slug
    slug=$(tr -cs 'A-Za-z0-9' '-' <<<"$name")
    local log="$logs/${slug%-}.log"
    printf '%-34s ' "$name"
    local start=$SECONDS
    "$@" >"$log" 2>&1
    local code=$?
    local took
    took=$(duration $((SECONDS - start)))
    local ok=0 bad=0 summary
    case $kind in
    ctest)
        summary=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
        if [[ -n $summary ]]; then
            read -r bad _ _ _ _ total <<<"$summary"
            ok=$((total - bad))
        fi
        ;;
    pytest)
        summary=$(grep -E '^=+ .* in [0-9.]+s' "$log" | tail -n 1)
        ok=$(grep -Eo '[0-9]+ passed' <<<"$summary" | awk '{n += $1} END {print n + 0}')
        bad=$(grep -Eo '[0-9]+ (failed|errors?)' <<<"$summary" | awk '{n += $1} END {print n + 0}')
        ;;
    esac
    # A command that failed without a failed test to show for it (a crash,
    # a build error, no summary) is one failure of its own.
    if [[ $code -ne 0 && $bad -eq 0 ]]; then
        bad=1
    fi
    passed=$((passed + ok))
    failed=$((failed + bad))
    if [[ $code -eq 0 ]]; then
        if [[ $kind == one ]]; then
            echo "ok ($took)"
        else
            echo "$ok passed, $bad failed ($took)"
        fi
    else
        local names=""
        if [[ $kind == ctest ]]; then
            names=$(sed -n '/The following tests FAILED:/,$p' "$log" |
                grep -Eo '^[[:space:]]*[0-9]+ - [^ ]+' | awk '{print $3}' | paste -sd ' ' -)
        elif [[ $kind == pytest ]]; then
            names=$(grep -Eo '^(FAILED|ERROR) [^ ]+' "$log" | awk '{print $2}' | paste -sd ' ' -)
        fi
        if [[ $kind == one ]]; then
            echo "FAILED ($took), see $log"
        else
            echo "FAILED: $ok passed, $bad failed${names:+ ($names)} ($took), see $log"
        fi
    fi
    return $code
}

finish() {
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
    exit
}

# What the stages install, said before the first one does.
echo "Installs what is missing (with sudo when not root): adds the i386 architecture to dpkg"
echo "for Wine's 32-bit half, and installs Wine, Xorg with its dummy driver, weston with"
echo "Xwayland, Chromium with its driver, Emscripten, NSIS, debhelper and lintian, besides the"
echo "build tools and libraries."
stage "install: what the tests need" one scripts/install-deps.sh --test || finish
for preset in debug asan; do
    # The tests that drive the real program (label e2e) run in the debug build only.
    skip=()
    [[ $preset == asan ]] && skip=(-LE e2e)
    if stage "$preset: build" one \
        sh -c "cmake --preset $preset && cmake --build --preset $preset -j $jobs"; then
        stage "$preset: tests" ctest ctest --preset "$preset" -j "$jobs" "${skip[@]}"
        if [[ $preset == debug ]]; then
            # Debian's own Python, which has pytest and its plug-ins; the
            # passed cases' output (what they measured) stays in the log.
            stage "debug: end-to-end" pytest /usr/bin/python3 -m pytest tests/e2e -n "$jobs" \
                -p no:cacheprovider -rfEP --tb=short --build-dir build/debug
        fi
    fi
done
if stage "install: what the browser needs" one scripts/install-deps.sh --web &&
    stage "web: build" one scripts/web.sh --build; then
    # Debian's own Python, which sees the packaged selenium and pytest.
    stage "web: browser table" pytest /usr/bin/python3 -m pytest -v tests/web \
        --site build/web/site --native build/debug/bin
fi
stage "bench: every part once (smoke)" one scripts/bench.sh --smoke
stage "fuzz: picture decoder, 60 s" one scripts/fuzz.sh 60
if stage "install: what Wine needs" one scripts/install-deps.sh --windows &&
    stage "windows: build" one scripts/build-windows.sh; then
    for preset in windows-i686 windows-x64; do
        stage "$preset: tests under Wine" ctest ctest --preset "$preset" -j "$jobs" \
            -E '^wine_smoke$'
        stage "$preset: smoke table" pytest /usr/bin/python3 -m pytest -v tests/windows \
            --exe "build/$preset/bin/tembrolis.exe"
    done
fi
if stage "packages: build" one scripts/package.sh; then
    arch=$(dpkg --print-architecture)
    stage "packages: checks" pytest /usr/bin/python3 -m pytest -v tests/package \
        --deb build/packages/tembrolis_*_"$arch".deb \
        --changes build/packages/tembrolis_*_"$arch".changes \
        --zip build/packages/tembrolis-*-win32.zip \
        --installer build/packages/tembrolis-*-setup.exe \
        --web-zip build/packages/tembrolis-*-web.zip --bmp-tool build/debug/bin/rgb_to_bmp
fi
finish
