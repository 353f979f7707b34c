# Front door: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_FLAGS = -G Ninja -DKELVARA_WERROR=ON

.PHONY: all bootstrap build run test test-asan test-windows windows fuzz bench install package clean

all: build

bootstrap:
	@scripts/bootstrap.sh

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release

$(ASAN_BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build test-asan test-windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, unoptimised with
# assertions on.
test-asan: bootstrap $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Kelvara for Windows: Qt for Windows built once per machine (about 15 minutes the first time), the
# program cross-built with mingw-w64, a zip and an installer in $(WINDOWS_BUILD).
windows: bootstrap
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD)

# The Windows build's tests under Wine: the core's unit tests, the same pixels as the native build,
# and the program from the zip and the installer on a virtual display.
test-windows: build
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD) -DKELVARA_WERROR=ON
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS from its seed corpus, with libFuzzer, ASan and UBSan.
fuzz: bootstrap
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The chart's redraw, one step of a slider or scroll bar drag on the window, and start-up time and
# memory against a bare Qt window on a virtual display.
bench: build
	$(BUILD)/bench/kelvara_bench
	$(BUILD)/bench/kelvara_interaction_bench
	bench/startup.sh $(BUILD)

# `make install PREFIX=/usr DESTDIR=/tmp/root` stages the program, menu entry, icons and metainfo.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A .deb in $(BUILD); its dependencies are worked out from the binary.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(FUZZ_BUILD)
