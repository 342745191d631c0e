# Thin wrapper over CMake: `make`, `make run`, `make test`.
BUILD ?= build
# CMAKE_FLAGS=... on the command line adds to what CI sets; it never drops -Werror.
CMAKE_FLAGS ?=
ifdef CI
CI_FLAGS = -DSZKOLNE_WERROR=ON
endif
FLAGS = $(CI_FLAGS) $(CMAKE_FLAGS)
# As many compile jobs as the machine has cores (a bare --parallel is unbounded).
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
PARALLEL = --parallel $(JOBS)
CTEST = ctest --output-on-failure --parallel $(JOBS)

# One target at a time, also under `make -j`: each build is parallel inside
# already, and the test stages share the machine and must run in order.
.NOTPARALLEL:

.PHONY: all run setup test test-main test-asan test-fuzz test-windows test-web windows web serve fuzzer fuzz bench install package clean

# Every build configures first: cheap when nothing changed, and a configure
# that failed once (a compiler missing, say) heals on the next run.
all:
	@cmake -S . -B $(BUILD) $(FLAGS) >/dev/null
	cmake --build $(BUILD) $(PARALLEL)

run: all
	./$(BUILD)/szkolne-rpg

# Every test: first the Debian packages the stages need (tools/setup.sh),
# then the plain build, the same suite under ASan and UBSan, the fuzzer, the
# Windows build under Wine, and the browser build in Chromium, Firefox and WebKit. A stage alone
# (make test-fuzz) installs nothing.
test: setup
	$(MAKE) test-main test-asan test-fuzz test-windows test-web

setup:
	tools/setup.sh

test-main: all
	$(CTEST) --test-dir $(BUILD)

test-asan:
	@cmake --preset asan $(FLAGS) >/dev/null
	cmake --build build-asan $(PARALLEL)
	$(CTEST) --test-dir build-asan

# The libFuzzer target, for the fixed run in the tests and for a long session.
fuzzer:
	@cmake --preset fuzz $(FLAGS) >/dev/null
	cmake --build build-fuzz $(PARALLEL) --target play_fuzzer record_fuzzer settings_fuzzer story_fuzzer results_fuzzer answer_fuzzer

test-fuzz: fuzzer
	$(CTEST) --test-dir build-fuzz -L fuzz

# Cross-build for Windows (build-win/szkolne-rpg.exe) and test it under Wine.
windows:
	@cmake -S . -B build-win \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo $(FLAGS) >/dev/null
	cmake --build build-win $(PARALLEL)

# Also the terminal's test build here, to tell the same seeded game as Windows'.
test-windows: windows
	@cmake -S . -B $(BUILD) $(FLAGS) >/dev/null
	cmake --build $(BUILD) $(PARALLEL) --target szkolne-rpg-testclock
	tools/test-windows.sh build-win $(BUILD)/tests/szkolne-rpg-testclock

# The browser build: build-web/site/, exactly what is published, and
# build-web/szkolne-rpg.html, which plays straight from disk. They play the
# game's own story, or STORY=FILE (one with errors stops the build, each at
# FILE:LINE:COLUMN). Debian's emscripten finds its JavaScript parser only
# through NODE_PATH.
WEB_ENV = NODE_PATH=/usr/share/nodejs
STORY ?=
web:
	@$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
	  -DSZKOLNE_STORY=$(if $(STORY),$(abspath $(STORY))) \
	  -DSZKOLNE_TESTCLOCK_BINARY=$(abspath $(BUILD))/tests/szkolne-rpg-testclock $(FLAGS) >/dev/null
	$(WEB_ENV) cmake --build build-web $(PARALLEL)

# The browser build in Chromium, Firefox and WebKit, and its whole game under
# Node told against the terminal's test build (built here first).
test-web: web
	@cmake -S . -B $(BUILD) $(FLAGS) >/dev/null
	cmake --build $(BUILD) $(PARALLEL) --target szkolne-rpg-testclock
	$(WEB_ENV) cmake --build build-web --target test-driver
	$(CTEST) --test-dir build-web

# Serves exactly what is published: build-web/site/.
serve: web
	node web/build/serve.mjs build-web/site 8000

# A longer fuzzing session (an hour; stop it any time with Ctrl+C).
fuzz: fuzzer
	mkdir -p build-fuzz/tests/fuzz-corpus
	./build-fuzz/tests/play_fuzzer -max_total_time=3600 -max_len=2048 -dict=tests/fuzz/play.dict \
	  build-fuzz/tests/fuzz-corpus tests/fuzz/corpus

# Pace, pauses and cost on the real binary, the engine's speed, then the
# browser build's load time, pace and size in Chromium, and its load time and
# pace in Firefox and WebKit (about seven minutes).
bench: all web
	./$(BUILD)/bench/szkolne_bench
	$(WEB_ENV) cmake --build build-web --target test-driver
	node build-web/test-driver/bench/bench.mjs build-web
	xvfb-run -a node build-web/test-driver/bench/bench-engines.mjs build-web

PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# build/szkolne-rpg_*.deb and build-win/szkolne-rpg-*-Windows.zip, each with
# the browser build's two single files (the studio, the game's own page), and
# build-web/szkolne-rpg-*-web.zip, the site and the single files; each checked.
package: all windows web
	tools/check-deb.sh $(BUILD) build-web
	tools/check-zip.sh build-win build-web
	tools/check-web-archive.sh build-web

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-win build-web
