# Thin wrapper over CMake: `make`, `make run`, `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DSZKOLNE_WERROR=ON
endif
CTEST = ctest --output-on-failure --parallel 2

.PHONY: all run test test-main test-asan test-fuzz fuzz clean

all:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel

run: all
	./$(BUILD)/szkolne-rpg

# Every test: the plain build, the same suite under ASan and UBSan, then the fuzzer.
test: test-main test-asan test-fuzz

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

# A longer fuzzing session (an hour; stop it any time with Ctrl+C).
fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build build-fuzz --parallel --target play_fuzzer
	mkdir -p build-fuzz/tests/fuzz-corpus
	./build-fuzz/tests/play_fuzzer -max_total_time=3600 -max_len=2048 -dict=tests/fuzz/play.dict \
	  build-fuzz/tests/fuzz-corpus tests/fuzz/corpus

clean:
	rm -rf $(BUILD) build-asan build-fuzz
