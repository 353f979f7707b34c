# Front door: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
PACKAGE_BUILD ?= build-package
CMAKE_FLAGS = -G Ninja
# Warnings are errors where this code's own compiler checks it (make test, CI); a plain build, and
# the package, build with whatever compiler the machine has. The test targets and the others share
# build folders, so each passes its choice every time rather than inherit the last one from the cache.
WERROR      = -DKELVARA_WERROR=ON
NO_WERROR   = -DKELVARA_WERROR=OFF

.PHONY: all bootstrap bootstrap-test build build-test run test test-asan test-windows windows fuzz bench install package clean

all: build

# What building and running need; the test tools only for the targets that test.
bootstrap:
	@scripts/bootstrap.sh

bootstrap-test:
	@scripts/bootstrap.sh test

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release

$(ASAN_BUILD)/build.ninja: | bootstrap-test
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) $(WERROR) -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON

build: bootstrap $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) $(NO_WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

# The build the tests run: the same folder, with warnings as errors.
build-test: bootstrap-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build-test test-asan test-windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, unoptimised with
# assertions on.
test-asan: bootstrap-test $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Kelvara for Windows: Qt for Windows built once per machine (the README says how long), the program
# cross-built with mingw-w64, a zip and an installer in $(WINDOWS_BUILD).
windows: bootstrap
	@scripts/bootstrap.sh windows
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD) $(NO_WERROR)

# The Windows build's tests under Wine: the core's unit tests, the same pixels as the native build,
# and the program from the zip and the installer on a virtual display.
test-windows: build-test
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD) $(WERROR)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS from its seed corpus, with libFuzzer, ASan and UBSan.
fuzz: bootstrap
	@scripts/bootstrap.sh fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The chart's redraw, one step of a slider or scroll bar drag on the window, and start-up time and
# memory against a bare Qt window on a virtual display.
bench: build
	@scripts/bootstrap.sh bench
	cmake -S . -B $(BUILD) $(NO_WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/kelvara_bench
	$(BUILD)/bench/kelvara_interaction_bench
	bench/startup.sh $(BUILD)

# `make install PREFIX=/usr DESTDIR=/tmp/root` stages the program, manual page, menu entry, icons and
# metainfo.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A .deb in $(PACKAGE_BUILD), built as a packager builds: the program alone, no tests, warnings as
# warnings. Its dependencies are worked out from the binary.
package: bootstrap
	@scripts/bootstrap.sh package
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_TESTS=OFF \
	  -DKELVARA_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
