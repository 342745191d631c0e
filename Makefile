# Thin wrapper over CMake: `make`, `make run`, `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DSZKOLNE_WERROR=ON
endif
CTEST = ctest --output-on-failure --parallel 2

.PHONY: all run test test-main test-asan test-fuzz test-windows windows fuzz bench install package clean

all:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel

run: all
	./$(BUILD)/szkolne-rpg

# Every test: the plain build, the same suite under ASan and UBSan, the
# fuzzer, and the Windows build under Wine.
test: test-main test-asan test-fuzz test-windows

test-main: all
	$(CTEST) --test-dir $(BUILD)

test-asan:
	@test -f build-asan/CMakeCache.txt || cmake --preset asan $(CMAKE_FLAGS)
	cmake --build build-asan --parallel
	$(CTEST) --test-dir build-asan

test-fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build build-fuzz --parallel --target play_fuzzer
	$(CTEST) --test-dir build-fuzz -L fuzz

# Cross-build for Windows (build-win/szkolne-rpg.exe) and test it under Wine.
windows:
	@test -f build-win/CMakeCache.txt || cmake -S . -B build-win \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-win --parallel

test-windows: windows
	tools/test-windows.sh build-win

# A longer fuzzing session (an hour; stop it any time with Ctrl+C).
fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build build-fuzz --parallel --target play_fuzzer
	mkdir -p build-fuzz/tests/fuzz-corpus
	./build-fuzz/tests/play_fuzzer -max_total_time=3600 -max_len=2048 -dict=tests/fuzz/play.dict \
	  build-fuzz/tests/fuzz-corpus tests/fuzz/corpus

# Pace, pauses and cost on the real binary, and the engine's speed (about a minute).
bench: all
	./$(BUILD)/bench/szkolne_bench

PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# build/szkolne-rpg_*.deb and build-win/szkolne-rpg-*-Windows.zip
package: all windows
	cd $(BUILD) && cpack -G DEB
	cd build-win && cpack -G ZIP

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-win
