# Thin wrapper over CMake: `make`, `make run`, `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DSZKOLNE_WERROR=ON
endif

.PHONY: all configure run test clean

all: configure
	cmake --build $(BUILD) --parallel

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

run: all
	./$(BUILD)/szkolne-rpg

test: all
	ctest --test-dir $(BUILD) --output-on-failure --parallel 2

clean:
	rm -rf $(BUILD)
