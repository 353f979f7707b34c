# Front door: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
# The native suites run one test more than there are cores: their screen-reader tests spend most of
# their time waiting on the accessibility bus and on the screen reader.
TEST_JOBS  ?= $(shell echo $$(($(JOBS) + 1)))
PREFIX     ?= /usr/local
PACKAGE_BUILD ?= build-package
CMAKE_FLAGS = -G Ninja
# Warnings are errors where this code's own compiler checks it (make test, CI); a plain build, and
# the package, build with whatever compiler the machine has. The test targets and the others share
# build folders, so each passes its choice every time rather than inherit the last one from the cache.
# The test targets have installed every screen-reader test's tools: such a test that cannot start
# them fails there instead of skipping.
WERROR      = -DKELVARA_WERROR=ON -DKELVARA_REQUIRE_TEST_TOOLS=ON
NO_WERROR   = -DKELVARA_WERROR=OFF -DKELVARA_REQUIRE_TEST_TOOLS=OFF

# Qt for Windows is built from Debian 13's Qt (6.8) and tested under its Wine. On Debian 12 both come
# from a Debian 13 system of the project's own (scripts/debian13.sh, made once per machine), in which
# the native suite runs a second time, in $(DEBIAN13_BUILD); on Debian 13 and later, here.
# scripts/system.sh tells which Debian this is (testing and sid count as newer than 13).
DEBIAN13 = scripts/debian13.sh
OLD_DEBIAN := $(filter debian12,$(shell scripts/system.sh))
DEBIAN13_BUILD = $(if $(OLD_DEBIAN),build-debian13,$(BUILD))
# The make in the Debian 13 system gets the settings of this one.
IN_DEBIAN13 = $(DEBIAN13) $(MAKE) --no-print-directory BUILD=$(DEBIAN13_BUILD) JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS)

.PHONY: all bootstrap bootstrap-test build build-test run test test-asan test-windows \
        test-native-and-windows-in-debian13 test-native debian13-and-qt-windows-in-background windows \
        windows-here test-windows-here fuzz bench install package clean

# One step at a time, in the order the prerequisites are listed, with make -j too: the steps
# share build folders and apt, and each one's build and tests already use every core (JOBS).
.NOTPARALLEL:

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

# The program and what running it needs: no tests, no benchmarks.
run: bootstrap $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) $(NO_WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kelvara
	@scripts/run.sh $(BUILD)

# The build the tests run: the same folder, with warnings as errors.
build-test: bootstrap-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The Windows suite comes last: it waits for Qt for Windows, which compiles in the background on a
# first run.
test: debian13-and-qt-windows-in-background build-test test-asan test-native \
      $(if $(OLD_DEBIAN),test-native-and-windows-in-debian13,test-windows)

# The suite of the build in $(BUILD) as it is.
test-native:
	@echo "== The native suite on $$(. /etc/os-release && echo "$$PRETTY_NAME")"
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# Qt for Windows, and on Debian 12 the Debian 13 system it is built in, made ready while the host
# builds and tests: making the system mostly waits on downloads, and Qt compiles at the lowest
# priority, on the cores the host leaves idle. Both are once per machine. The work ends with this
# make; its log is $(BUILD)/background.log, and a failure shows again, in full, when the Windows
# build asks for them. Making the system needs root: sudo asks here, before the work starts.
debian13-and-qt-windows-in-background: bootstrap-test
	@scripts/background.sh --owner $$PPID --log $(BUILD)/background.log $(if $(OLD_DEBIAN),--root) \
	  --what "making $(if $(OLD_DEBIAN),the Debian 13 system and )Qt for Windows" \
	  -- sh -c '$(DEBIAN13) --prepare && $(DEBIAN13) nice -n 19 scripts/build-qt-windows.sh'

# On Debian 12: the native suite and the Windows one, in the Debian 13 system.
test-native-and-windows-in-debian13:
	$(IN_DEBIAN13) build-test test-native test-windows-here

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, unoptimised with
# assertions on.
test-asan: bootstrap-test $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# Kelvara for Windows: Qt for Windows built once per machine (docs/building.md says how long), the program
# cross-built with mingw-w64, a zip and an installer in $(WINDOWS_BUILD).
windows:
	$(IN_DEBIAN13) windows-here

windows-here: bootstrap
	@scripts/bootstrap.sh windows
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD) $(NO_WERROR)

# The Windows build's tests under Wine: the core's unit tests, the same pixels as the native build,
# and the program from the zip and the installer on a virtual display.
test-windows:
	$(IN_DEBIAN13) test-windows-here

test-windows-here: build-test
	@echo "== The Windows suite, under $$(wine --version 2>/dev/null || echo Wine)"
	scripts/build-windows.sh $(WINDOWS_BUILD) $(BUILD) $(WERROR)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS from its seed corpus, with libFuzzer, ASan and UBSan.
fuzz: bootstrap
	@scripts/bootstrap.sh fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++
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

# A random run: RANDOM_SECONDS of seeded random keys, mouse and accessibility questions against the
# sanitizer build, which must not crash, hang, report or leave a broken settings file. RANDOM_SEED
# repeats a run. Too long for `make test`, and not part of it.
RANDOM_SECONDS ?= 180
RANDOM_SEED ?=
.PHONY: random-run
random-run: bootstrap-test
	ASAN_BUILD=$(ASAN_BUILD) JOBS=$(JOBS) scripts/random-run.sh --seconds $(RANDOM_SECONDS) $(if $(RANDOM_SEED),--seed $(RANDOM_SEED))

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) build-debian13
